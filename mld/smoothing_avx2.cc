// The AVX2 version of the smoothing: four bands per 256-bit register.
#include "mld/smoothing.h"
#include "mld/stage_kernels.h"

// Four- and eight-double vectors pass between always-inlined helpers; no call
// with another ABI is ever made.
#if defined(__GNUC__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace mld {

[[gnu::target("avx2")]] void smooth_bands_avx2(PeaqState& state) { smooth_bands_in<Quad>(state); }

}  // namespace mld
