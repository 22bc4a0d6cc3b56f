// The specific loudness of every band and step from the smoothed excitation,
// in vectors of type V holding kWidth<V> bands; shared by the loudness stage's
// versions (loudness.cc, loudness_avx2.cc, loudness_avx512.cc), which differ
// in V only. Its cost is mostly the C library's pow, one value at a time.
#ifndef SONIVEX_MLD_LOUDNESS_H_
#define SONIVEX_MLD_LOUDNESS_H_

#include "mld/library_math.h"
#include "mld/peaq_state.h"

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace mld {

// x = s·E/E_T + (1 − s); loudness = max(x^0.23 − 1, 0)·c. For 0 ≤ x ≤ 1 the
// C library's x^0.23 is at most 1 (its error stays below one unit in the last
// place of a value below 1), so the loudness is 0 without calling it.
template <typename V>
SONIVEX_ALWAYS_INLINE void compute_specific_loudness_in(PeaqState& state) {
  double (*const pow)(double, double) = library_math().pow;
  for (int t = 0; t < kSteps; ++t) {
    alignas(64) double x[kBands];
    for (int lane0 = 0; lane0 < kBands; lane0 += kWidth<V>) {
      const V s = load_vector<V>(&state.threshold_index[lane0]);
      const V e_t = load_vector<V>(&state.threshold[lane0]);
      const V e = load_vector<V>(&state.loudness[t][lane0]);
      store_vector(&x[lane0], (s * e) / e_t + (1.0 - s));
    }
    for (int k = 0; k < kBands; ++k) {
      const bool below_one = x[k] >= 0.0 && x[k] <= 1.0;
      const double y = below_one ? 0.0 : at_least(pow(x[k], 0.23) - 1.0, 0.0);
      state.loudness[t][k] = y * state.loudness_scale[k];
    }
  }
}

}  // namespace mld

#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#endif  // SONIVEX_MLD_LOUDNESS_H_
