// Transposes of the loudness model's band-minor and band-major matrices: a
// matrix is cut into square blocks of one vector per row, and each block is
// turned by a block transpose that suits the registers of the kernel using
// it. This file holds the plain version's 8×8 block transpose; the AVX2 and
// AVX-512 kernels bring their own (mld/transpose_avx2.h,
// mld/transpose_avx512.h).
#ifndef SONIVEX_MLD_TRANSPOSE_H_
#define SONIVEX_MLD_TRANSPOSE_H_

#include "mld/peaq_lanes.h"

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

#if defined(SONIVEX_VECTOR_LANES) && defined(__has_builtin)
#if __has_builtin(__builtin_shufflevector)
#define SONIVEX_VECTOR_SHUFFLES 1
#endif
#endif

namespace mld {

/// The plain version's 8×8 block transpose: c[j][i] = r[i][j]. With vector
/// lanes, as sixteen 2×2 blocks of two-double registers, which every x86-64
/// CPU has; with portable lanes, element by element.
struct TransposeByPairs {
  using Vector = Lanes;

  SONIVEX_ALWAYS_INLINE static void block(const Lanes (&r)[kLanes], Lanes (&c)[kLanes]) {
#ifdef SONIVEX_VECTOR_SHUFFLES
    typedef double Pair __attribute__((vector_size(2 * sizeof(double))));
    Pair in[kLanes][4], out[kLanes][4];  // [row][quarter]
    std::memcpy(in, r, sizeof in);
    for (int k = 0; k < 4; ++k) {    // columns 2k, 2k + 1
      for (int l = 0; l < 4; ++l) {  // rows 2l, 2l + 1
        out[2 * k][l] = __builtin_shufflevector(in[2 * l][k], in[2 * l + 1][k], 0, 2);
        out[2 * k + 1][l] = __builtin_shufflevector(in[2 * l][k], in[2 * l + 1][k], 1, 3);
      }
    }
    std::memcpy(c, out, sizeof out);
#else
    for (int j = 0; j < kLanes; ++j) {
      for (int i = 0; i < kLanes; ++i) c[j][i] = r[i][j];
    }
#endif
  }
};

/// dst[j][i] = src[i][j] for a rows × cols matrix (both multiples of the
/// block size), rows `src_stride` and `dst_stride` doubles apart, block by
/// block with Transpose::block.
template <typename Transpose>
SONIVEX_ALWAYS_INLINE void transpose_matrix(const double* src, int rows, int cols, int src_stride,
                                            double* dst, int dst_stride) {
  using V = typename Transpose::Vector;
  constexpr int kSize = kWidth<V>;
  for (int i0 = 0; i0 < rows; i0 += kSize) {
    for (int j0 = 0; j0 < cols; j0 += kSize) {
      V r[kSize], c[kSize];
      for (int i = 0; i < kSize; ++i) r[i] = load_vector<V>(src + (i0 + i) * src_stride + j0);
      Transpose::block(r, c);
      for (int j = 0; j < kSize; ++j) store_vector(dst + (j0 + j) * dst_stride + i0, c[j]);
    }
  }
}

}  // namespace mld

#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#endif  // SONIVEX_MLD_TRANSPOSE_H_
