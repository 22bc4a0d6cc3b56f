// The AVX2 version of the spreading stages: four sub-steps side by side, one
// 256-bit register per band.
#include "mld/spreading.h"
#include "mld/stage_kernels.h"
#include "mld/transpose_avx2.h"

// Four- and eight-double vectors pass between always-inlined helpers; no call
// with another ABI is ever made.
#if defined(__GNUC__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace mld {

[[gnu::target("avx2")]] void compute_spread_factors_avx2(PeaqState& state) {
  compute_spread_factors_in<Quad>(state);
}

[[gnu::target("avx2")]] void spread_bands_avx2(PeaqState& state) {
  spread_all_sub_steps<TransposeQuads>(state);
}

}  // namespace mld
