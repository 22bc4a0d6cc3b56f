// Eight doubles side by side, operated on element by element: the unit the
// loudness model's kernels compute in (eight bands, eight resonators of one
// kind, or eight sub-steps at a time). With GCC and Clang this is a
// vector-extension type, one AVX-512 register or four SSE2 registers;
// elsewhere (or with SONIVEX_PORTABLE_LANES) a plain array with the same
// operators. Every lane is rounded exactly as the scalar operation would be:
// the build forbids fused multiply-adds, so vectors change speed, not digits.
#ifndef SONIVEX_MLD_PEAQ_LANES_H_
#define SONIVEX_MLD_PEAQ_LANES_H_

#include <cstring>
#include <type_traits>

#include "mld/peaq_stages.h"

// The helpers below pass eight-double vectors by value and are always
// inlined; GCC and Clang note that such a call would have another ABI with
// AVX-512, which no call here ever crosses.
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

#if defined(__GNUC__) && !defined(SONIVEX_PORTABLE_LANES)
#define SONIVEX_VECTOR_LANES 1
#if defined(__has_builtin)
#if __has_builtin(__builtin_shufflevector)
#define SONIVEX_VECTOR_SHUFFLES 1
#endif
#endif
#endif

namespace mld {

inline constexpr int kLanes = 8;

#ifdef SONIVEX_VECTOR_LANES

typedef double Lanes __attribute__((vector_size(kLanes * sizeof(double))));
typedef float FloatLanes __attribute__((vector_size(kLanes * sizeof(float))));

/// Each lane rounded to single precision and widened back.
[[gnu::always_inline]] inline Lanes round_to_float(Lanes v) {
  return __builtin_convertvector(__builtin_convertvector(v, FloatLanes), Lanes);
}

#define SONIVEX_ALWAYS_INLINE [[gnu::always_inline]] inline

#else

struct Lanes {
  double lane[kLanes];
  double& operator[](int i) { return lane[i]; }
  double operator[](int i) const { return lane[i]; }
};

#define SONIVEX_LANES_OPERATOR(op)                                      \
  inline Lanes operator op(const Lanes& a, const Lanes& b) {           \
    Lanes r;                                                            \
    for (int i = 0; i < kLanes; ++i) r.lane[i] = a.lane[i] op b.lane[i]; \
    return r;                                                           \
  }                                                                     \
  inline Lanes operator op(const Lanes& a, double b) {                 \
    Lanes r;                                                            \
    for (int i = 0; i < kLanes; ++i) r.lane[i] = a.lane[i] op b;        \
    return r;                                                           \
  }                                                                     \
  inline Lanes operator op(double a, const Lanes& b) {                 \
    Lanes r;                                                            \
    for (int i = 0; i < kLanes; ++i) r.lane[i] = a op b.lane[i];        \
    return r;                                                           \
  }                                                                     \
  inline Lanes& operator op##=(Lanes & a, const Lanes & b) { return a = a op b; }
SONIVEX_LANES_OPERATOR(+)
SONIVEX_LANES_OPERATOR(-)
SONIVEX_LANES_OPERATOR(*)
SONIVEX_LANES_OPERATOR(/)
#undef SONIVEX_LANES_OPERATOR

inline Lanes round_to_float(const Lanes& v) {
  Lanes r;
  for (int i = 0; i < kLanes; ++i) r.lane[i] = static_cast<float>(v.lane[i]);
  return r;
}

#define SONIVEX_ALWAYS_INLINE inline

#endif

#ifdef SONIVEX_VECTOR_LANES

// Four doubles side by side, one AVX register: the unit of the stages' AVX2
// version, where eight-double vectors would live in memory. Same operators,
// same rounding per lane.
typedef double Quad __attribute__((vector_size(4 * sizeof(double))));
typedef float FloatQuad __attribute__((vector_size(4 * sizeof(float))));

SONIVEX_ALWAYS_INLINE Quad round_to_float(Quad v) {
  return __builtin_convertvector(__builtin_convertvector(v, FloatQuad), Quad);
}

/// The vector type the stages compute in for `isa`.
template <Isa isa>
using LanesFor = std::conditional_t<isa == Isa::kAvx2, Quad, Lanes>;

#else

template <Isa>
using LanesFor = Lanes;

#endif

/// Doubles per vector of type V.
template <typename V>
inline constexpr int kWidth = static_cast<int>(sizeof(V) / sizeof(double));

/// kWidth<V> consecutive doubles from `p`, which need not be aligned.
template <typename V>
SONIVEX_ALWAYS_INLINE V load_vector(const double* p) {
  V v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <typename V>
SONIVEX_ALWAYS_INLINE void store_vector(double* p, V v) {
  std::memcpy(p, &v, sizeof v);
}

template <typename V>
SONIVEX_ALWAYS_INLINE V broadcast_vector(double x) {
  V v;
  for (int i = 0; i < kWidth<V>; ++i) v[i] = x;
  return v;
}

/// Eight consecutive doubles from `p`, which need not be aligned.
SONIVEX_ALWAYS_INLINE Lanes load_lanes(const double* p) { return load_vector<Lanes>(p); }

SONIVEX_ALWAYS_INLINE void store_lanes(double* p, Lanes v) { store_vector(p, v); }

SONIVEX_ALWAYS_INLINE Lanes broadcast(double x) { return broadcast_vector<Lanes>(x); }

#ifdef SONIVEX_VECTOR_SHUFFLES

typedef double Pair __attribute__((vector_size(2 * sizeof(double))));

// 8×8 with one-register rows: pairs, then quadruples, then halves; 24
// two-register shuffles.
SONIVEX_ALWAYS_INLINE void transpose_by_octets(const Lanes (&r)[kLanes], Lanes (&c)[kLanes]) {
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

// 8×8 as sixteen 2×2 blocks of two-double registers.
SONIVEX_ALWAYS_INLINE void transpose_by_pairs(const Lanes (&r)[kLanes], Lanes (&c)[kLanes]) {
  Pair in[kLanes][4], out[kLanes][4];  // [row][quarter]
  std::memcpy(in, r, sizeof in);
  for (int k = 0; k < 4; ++k) {    // columns 2k, 2k + 1
    for (int l = 0; l < 4; ++l) {  // rows 2l, 2l + 1
      out[2 * k][l] = __builtin_shufflevector(in[2 * l][k], in[2 * l + 1][k], 0, 2);
      out[2 * k + 1][l] = __builtin_shufflevector(in[2 * l][k], in[2 * l + 1][k], 1, 3);
    }
  }
  std::memcpy(c, out, sizeof out);
}

// 4×4 in two rounds: pairs within each 128-bit half, then halves.
SONIVEX_ALWAYS_INLINE void transpose_quads(const Quad (&r)[4], Quad (&c)[4]) {
  const Quad t0 = __builtin_shufflevector(r[0], r[1], 0, 4, 2, 6);
  const Quad t1 = __builtin_shufflevector(r[0], r[1], 1, 5, 3, 7);
  const Quad t2 = __builtin_shufflevector(r[2], r[3], 0, 4, 2, 6);
  const Quad t3 = __builtin_shufflevector(r[2], r[3], 1, 5, 3, 7);
  c[0] = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
  c[1] = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
  c[2] = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
  c[3] = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
}

#elif defined(SONIVEX_VECTOR_LANES)

SONIVEX_ALWAYS_INLINE void transpose_quads(const Quad (&r)[4], Quad (&c)[4]) {
  for (int j = 0; j < 4; ++j) {
    for (int i = 0; i < 4; ++i) c[j][i] = r[i][j];
  }
}

#endif

/// The 8×8 block whose rows are r[0..7], as its columns: c[j][i] = r[i][j],
/// with the shuffles that suit the registers of `isa`.
template <Isa isa>
SONIVEX_ALWAYS_INLINE void transpose(const Lanes (&r)[kLanes], Lanes (&c)[kLanes]) {
#ifdef SONIVEX_VECTOR_SHUFFLES
  if constexpr (isa == Isa::kAvx512) {
    transpose_by_octets(r, c);
  } else {
    transpose_by_pairs(r, c);
  }
#else
  for (int j = 0; j < kLanes; ++j) {
    for (int i = 0; i < kLanes; ++i) c[j][i] = r[i][j];
  }
#endif
}

#ifdef SONIVEX_VECTOR_LANES
/// The 4×4 block whose rows are r[0..3], as its columns.
template <Isa>
SONIVEX_ALWAYS_INLINE void transpose(const Quad (&r)[4], Quad (&c)[4]) {
  transpose_quads(r, c);
}
#endif

/// dst[j][i] = src[i][j] for a rows × cols matrix (both multiples of eight),
/// rows `src_stride` and `dst_stride` doubles apart.
template <Isa isa>
SONIVEX_ALWAYS_INLINE void transpose_matrix(const double* src, int rows, int cols, int src_stride,
                                            double* dst, int dst_stride) {
#ifdef SONIVEX_VECTOR_LANES
  if constexpr (isa == Isa::kAvx2) {
    for (int i0 = 0; i0 < rows; i0 += 4) {
      for (int j0 = 0; j0 < cols; j0 += 4) {
        Quad r[4], c[4];
        for (int i = 0; i < 4; ++i) r[i] = load_vector<Quad>(src + (i0 + i) * src_stride + j0);
        transpose_quads(r, c);
        for (int j = 0; j < 4; ++j) store_vector(dst + (j0 + j) * dst_stride + i0, c[j]);
      }
    }
    return;
  }
#endif
  for (int i0 = 0; i0 < rows; i0 += kLanes) {
    for (int j0 = 0; j0 < cols; j0 += kLanes) {
      Lanes r[kLanes], c[kLanes];
      for (int i = 0; i < kLanes; ++i) r[i] = load_lanes(src + (i0 + i) * src_stride + j0);
      transpose<isa>(r, c);
      for (int j = 0; j < kLanes; ++j) store_lanes(dst + (j0 + j) * dst_stride + i0, c[j]);
    }
  }
}

}  // namespace mld

#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

// SONIVEX_DISPATCH(stage) defines `void stage(PeaqState&)`, which runs the
// always-inlined template stage_lanes<isa> compiled for the instruction set
// stage_instruction_set() names. Where the compiler or platform cannot select
// by CPU, the baseline version alone. The AVX2 version computes in Quad, not
// in eight-double vectors: GCC 12 moves those through memory when a register
// holds only four doubles. None enables fused multiply-adds.
#if defined(__x86_64__) && defined(SONIVEX_VECTOR_LANES) && !defined(SONIVEX_NO_DISPATCH)
#define SONIVEX_HAS_DISPATCH 1
#define SONIVEX_DISPATCH(stage)                                                                 \
  [[gnu::target("avx512f")]] static void stage##_avx512(PeaqState& state) {                   \
    stage##_lanes<Isa::kAvx512>(state);                                                        \
  }                                                                                             \
  [[gnu::target("avx2")]] static void stage##_avx2(PeaqState& state) {                        \
    stage##_lanes<Isa::kAvx2>(state);                                                          \
  }                                                                                             \
  static void stage##_baseline(PeaqState& state) { stage##_lanes<Isa::kBaseline>(state); }     \
  void stage(PeaqState& state) {                                                                \
    static void (*const kVersions[])(PeaqState&) = {stage##_baseline, stage##_avx2,             \
                                                    stage##_avx512};                            \
    kVersions[static_cast<int>(stage_instruction_set())](state);                               \
  }
#else
#define SONIVEX_DISPATCH(stage) \
  void stage(PeaqState& state) { stage##_lanes<Isa::kBaseline>(state); }
#endif

#endif  // SONIVEX_MLD_PEAQ_LANES_H_
