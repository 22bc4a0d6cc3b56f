// The AVX2 kernels' 4×4 block transpose, one 256-bit register per row.
// Included only by the *_avx2.cc kernels.
#ifndef SONIVEX_MLD_TRANSPOSE_AVX2_H_
#define SONIVEX_MLD_TRANSPOSE_AVX2_H_

#include "mld/transpose.h"

namespace mld {

/// c[j][i] = r[i][j] in two rounds: pairs within each 128-bit half, then
/// halves.
struct TransposeQuads {
  using Vector = Quad;

  SONIVEX_ALWAYS_INLINE static void block(const Quad (&r)[4], Quad (&c)[4]) {
#ifdef SONIVEX_VECTOR_SHUFFLES
    const Quad t0 = __builtin_shufflevector(r[0], r[1], 0, 4, 2, 6);
    const Quad t1 = __builtin_shufflevector(r[0], r[1], 1, 5, 3, 7);
    const Quad t2 = __builtin_shufflevector(r[2], r[3], 0, 4, 2, 6);
    const Quad t3 = __builtin_shufflevector(r[2], r[3], 1, 5, 3, 7);
    c[0] = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
    c[1] = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
    c[2] = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
    c[3] = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
#else
    for (int j = 0; j < 4; ++j) {
      for (int i = 0; i < 4; ++i) c[j][i] = r[i][j];
    }
#endif
  }
};

}  // namespace mld

#endif  // SONIVEX_MLD_TRANSPOSE_AVX2_H_
