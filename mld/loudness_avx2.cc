// The AVX2 version of the loudness stage: four bands per 256-bit register.
#include "mld/loudness.h"
#include "mld/stage_kernels.h"

// Four-double vectors pass between always-inlined helpers; no call with
// another ABI is ever made.
#if defined(__GNUC__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace mld {

[[gnu::target("avx2")]] void compute_specific_loudness_avx2(PeaqState& state) {
  compute_specific_loudness_in<Quad>(state);
}

}  // namespace mld
