// The AVX-512 version of the spreading stages: eight sub-steps side by side,
// one 512-bit register per band.
#include "mld/spreading.h"
#include "mld/stage_kernels.h"
#include "mld/transpose_avx512.h"

#if defined(__GNUC__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace mld {

[[gnu::target("avx512f")]] void compute_spread_factors_avx512(PeaqState& state) {
  compute_spread_factors_in<Lanes>(state);
}

[[gnu::target("avx512f")]] void spread_bands_avx512(PeaqState& state) {
  spread_all_sub_steps<TransposeByOctets>(state);
}

}  // namespace mld
