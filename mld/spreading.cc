// The plain version of the spreading stages: the upward-spreading factors
// and the spreading across bands, eight sub-steps side by side.
#include "mld/spreading.h"

#include "mld/stage_kernels.h"

#if defined(__GNUC__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace mld {

void compute_spread_factors_baseline(PeaqState& state) { compute_spread_factors_in<Lanes>(state); }

void spread_bands_baseline(PeaqState& state) { spread_all_sub_steps<TransposeByPairs>(state); }

}  // namespace mld
