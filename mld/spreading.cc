// The spreading stages: the upward-spreading factors (one version for every
// CPU: their cost is the C library's log10 and pow, one value at a time) and
// the plain version of the spreading across bands, eight sub-steps side by
// side.
#include "mld/spreading.h"

#include "mld/library_math.h"
#include "mld/peaq_stages.h"
#include "mld/stage_kernels.h"

#if defined(__GNUC__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace mld {
namespace {

// max(v, floor), with a not-a-number v giving floor.
double at_least(double v, double floor) { return v > floor ? v : floor; }

}  // namespace

// kSpreadBase^slope with a slope that falls with the band's level, smoothed
// over the sub-steps in order.
void compute_spread_factors(PeaqState& state) {
  const LibraryMath& math = library_math();
  double (*const log10)(double) = math.log10;
  double (*const pow)(double, double) = math.pow;
  for (int k = 0; k < kBands; ++k) {
    alignas(64) double level[kSubSteps];
    for (int m = 0; m < kSubSteps; m += kLanes) {
      const Lanes r = load_lanes(&state.re[k][m]);
      const Lanes i = load_lanes(&state.im[k][m]);
      store_lanes(&level[m], r * r + i * i);
    }
    const double offset = state.slope_offset[k];
    double smoothed = state.spread_state[k];
    // Each sub-step's log10 is called a step ahead, so that its call does
    // not wait for the previous pow and the two overlap.
    double log_level = log10(level[0]);
    for (int m = 0; m < kSubSteps; ++m) {
      const double slope = at_least(offset - 0.2 * (10.0 * log_level), 4.0);
      if (m + 1 < kSubSteps) log_level = log10(level[m + 1]);
      smoothed = kSpreadKeep * smoothed + kSpreadNew * pow(kSpreadBase, slope);
      state.spread[k][m] = smoothed;
    }
    state.spread_state[k] = smoothed;
  }
}

void spread_bands_baseline(PeaqState& state) { spread_all_sub_steps<TransposeByPairs>(state); }

}  // namespace mld
