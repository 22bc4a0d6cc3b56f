// The smoothing of band energies, in vectors of type V holding kWidth<V>
// bands: the 24-tap window over the energy stream, the internal noise and the
// smoothing over time. Shared by the smoothing's versions (smoothing.cc,
// smoothing_avx2.cc, smoothing_avx512.cc), which differ in V only.
#ifndef SONIVEX_MLD_SMOOTHING_H_
#define SONIVEX_MLD_SMOOTHING_H_

#include <cstring>

#include "mld/peaq_state.h"

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace mld {

// 0.9761 / 12: the window's gain is 12, the model's energy scale is 0.9761.
inline constexpr double kWindowScale = 0.08134166666666666;

// Each step's 24-tap window over the energy stream, newest first; the sum
// runs in a float accumulator (each term formed and added in double, the sum
// rounded back to float). Then the internal noise and the smoothing over time.
template <typename V>
SONIVEX_ALWAYS_INLINE void smooth_bands_in(PeaqState& state) {
  constexpr int kWide = kWidth<V>;
  constexpr int kBlocks = kBands / kWide;
  // Steps whose window sums run interleaved: two with eight-wide blocks (ten
  // accumulators), one with four-wide ones, whose ten blocks fill the
  // registers already.
  constexpr int kTogether = kWide == 8 ? 2 : 1;
  static_assert(kSteps % kTogether == 0);
  V v[kBlocks];
  for (int b = 0; b < kBlocks; ++b) v[b] = load_vector<V>(&state.smooth_state[b * kWide]);
  for (int t = 0; t < kSteps; t += kTogether) {
    // history[i] of step t is the energy of sub-step 6t + 5 − i. The steps
    // and blocks of bands run interleaved: each accumulator is a chain of 24
    // dependent roundings.
    const int newest = kWindowCarry + kSubStepsPerStep * t + kSubStepsPerStep - 1;
    V acc[kTogether][kBlocks];
    for (int s = 0; s < kTogether; ++s) {
      for (int b = 0; b < kBlocks; ++b) acc[s][b] = broadcast_vector<V>(0.0);
    }
    for (int i = 0; i < kWindowTaps; ++i) {
      for (int s = 0; s < kTogether; ++s) {
        const double* energy = state.energy[newest + kSubStepsPerStep * s - i];
        for (int b = 0; b < kBlocks; ++b) {
          acc[s][b] =
              round_to_float(acc[s][b] + state.window[i] * load_vector<V>(energy + b * kWide));
        }
      }
    }
    for (int s = 0; s < kTogether; ++s) {
      for (int b = 0; b < kBlocks; ++b) {
        const int lane0 = b * kWide;
        const V excitation =
            acc[s][b] * kWindowScale + load_vector<V>(&state.internal_noise[lane0]);
        v[b] = v[b] * load_vector<V>(&state.smooth_a[lane0]) +
               excitation * load_vector<V>(&state.smooth_b[lane0]);
        store_vector(&state.loudness[t + s][lane0], v[b]);
      }
    }
  }
  for (int b = 0; b < kBlocks; ++b) store_vector(&state.smooth_state[b * kWide], v[b]);
  std::memcpy(state.energy[0], state.energy[kSubSteps], sizeof(double) * kWindowCarry * kBands);
}

}  // namespace mld

#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#endif  // SONIVEX_MLD_SMOOTHING_H_
