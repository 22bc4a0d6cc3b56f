// The specific loudness of every band and step, from the smoothed
// excitation. One version for every CPU: its cost is the C library's pow,
// one value at a time.
#include "mld/library_math.h"
#include "mld/peaq_stages.h"
#include "mld/peaq_state.h"

#if defined(__GNUC__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace mld {
namespace {

// max(v, floor), with a not-a-number v giving floor.
double at_least(double v, double floor) { return v > floor ? v : floor; }

}  // namespace

// x = s·E/E_T + (1 − s); loudness = max(x^0.23 − 1, 0)·c. For 0 ≤ x ≤ 1 the
// C library's x^0.23 is at most 1 (its error stays below one unit in the last
// place of a value below 1), so the loudness is 0 without calling it.
void compute_specific_loudness(PeaqState& state) {
  double (*const pow)(double, double) = library_math().pow;
  for (int t = 0; t < kSteps; ++t) {
    alignas(64) double x[kBands];
    for (int lane0 = 0; lane0 < kBands; lane0 += kLanes) {
      const Lanes s = load_lanes(&state.threshold_index[lane0]);
      const Lanes e_t = load_lanes(&state.threshold[lane0]);
      const Lanes e = load_lanes(&state.loudness[t][lane0]);
      store_lanes(&x[lane0], (s * e) / e_t + (1.0 - s));
    }
    for (int k = 0; k < kBands; ++k) {
      const bool below_one = x[k] >= 0.0 && x[k] <= 1.0;
      const double y = below_one ? 0.0 : at_least(pow(x[k], 0.23) - 1.0, 0.0);
      state.loudness[t][k] = y * state.loudness_scale[k];
    }
  }
}

}  // namespace mld
