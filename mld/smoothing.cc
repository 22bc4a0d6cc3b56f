// The plain version of the smoothing, eight bands side by side.
#include "mld/smoothing.h"

#include "mld/stage_kernels.h"

#if defined(__GNUC__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace mld {

void smooth_bands_baseline(PeaqState& state) { smooth_bands_in<Lanes>(state); }

}  // namespace mld
