// The AVX-512 version of the smoothing: eight bands per 512-bit register.
#include "mld/smoothing.h"
#include "mld/stage_kernels.h"

#if defined(__GNUC__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace mld {

[[gnu::target("avx512f")]] void smooth_bands_avx512(PeaqState& state) {
  smooth_bands_in<Lanes>(state);
}

}  // namespace mld
