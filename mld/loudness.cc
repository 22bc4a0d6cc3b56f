// The plain version of the loudness stage, eight bands side by side.
#include "mld/loudness.h"

#include "mld/stage_kernels.h"

#if defined(__GNUC__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace mld {

void compute_specific_loudness_baseline(PeaqState& state) {
  compute_specific_loudness_in<Lanes>(state);
}

}  // namespace mld
