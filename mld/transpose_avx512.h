// The AVX-512 kernels' 8×8 block transpose, one 512-bit register per row.
// Included only by the *_avx512.cc kernels.
#ifndef SONIVEX_MLD_TRANSPOSE_AVX512_H_
#define SONIVEX_MLD_TRANSPOSE_AVX512_H_

#include "mld/transpose.h"

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace mld {

/// c[j][i] = r[i][j] with one-register rows: pairs, then quadruples, then
/// halves; 24 two-register shuffles.
struct TransposeByOctets {
  using Vector = Lanes;

  SONIVEX_ALWAYS_INLINE static void block(const Lanes (&r)[kLanes], Lanes (&c)[kLanes]) {
    Lanes t[kLanes], u[kLanes];
    for (int i = 0; i < kLanes; i += 2) {
      t[i] = __builtin_shufflevector(r[i], r[i + 1], 0, 8, 2, 10, 4, 12, 6, 14);
      t[i + 1] = __builtin_shufflevector(r[i], r[i + 1], 1, 9, 3, 11, 5, 13, 7, 15);
    }
    for (int i = 0; i < kLanes; i += 4) {
      u[i] = __builtin_shufflevector(t[i], t[i + 2], 0, 1, 8, 9, 4, 5, 12, 13);
      u[i + 1] = __builtin_shufflevector(t[i], t[i + 2], 2, 3, 10, 11, 6, 7, 14, 15);
      u[i + 2] = __builtin_shufflevector(t[i + 1], t[i + 3], 0, 1, 8, 9, 4, 5, 12, 13);
      u[i + 3] = __builtin_shufflevector(t[i + 1], t[i + 3], 2, 3, 10, 11, 6, 7, 14, 15);
    }
    // u[0..3] hold columns (0, 4), (2, 6), (1, 5), (3, 7) of rows 0-3; u[4..7]
    // the same of rows 4-7.
    constexpr int kColumn[4][2] = {{0, 4}, {2, 6}, {1, 5}, {3, 7}};
    for (int i = 0; i < 4; ++i) {
      c[kColumn[i][0]] = __builtin_shufflevector(u[i], u[i + 4], 0, 1, 2, 3, 8, 9, 10, 11);
      c[kColumn[i][1]] = __builtin_shufflevector(u[i], u[i + 4], 4, 5, 6, 7, 12, 13, 14, 15);
    }
  }
};

}  // namespace mld

#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#endif  // SONIVEX_MLD_TRANSPOSE_AVX512_H_
