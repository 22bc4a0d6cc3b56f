// The AVX-512 version of the loudness stage: eight bands per 512-bit
// register.
#include "mld/loudness.h"
#include "mld/stage_kernels.h"

#if defined(__GNUC__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace mld {

[[gnu::target("avx512f")]] void compute_specific_loudness_avx512(PeaqState& state) {
  compute_specific_loudness_in<Lanes>(state);
}

}  // namespace mld
