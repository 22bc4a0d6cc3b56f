// Eight doubles side by side, operated on element by element: the unit the
// loudness model's kernels compute in (eight bands, eight resonators of one
// kind, or eight sub-steps at a time). With GCC and Clang this is a
// vector-extension type, one AVX-512 register or four SSE2 registers;
// elsewhere (or with SONIVEX_PORTABLE_LANES, the SONIVEX_ENGINE_ISA=portable
// build) a plain array with the same operators. Every lane is rounded exactly
// as the scalar operation would be: the build forbids fused multiply-adds, so
// vectors change speed, not digits. Nothing here names an instruction set:
// which instructions the operators become is up to the function that inlines
// them (see the *_avx2.cc and *_avx512.cc kernels).
#ifndef SONIVEX_MLD_PEAQ_LANES_H_
#define SONIVEX_MLD_PEAQ_LANES_H_

#include <cstring>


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
// kernels, where eight-double vectors would live in memory (GCC 12 moves them
// through memory when a register holds only four doubles). Same operators,
// same rounding per lane.
typedef double Quad __attribute__((vector_size(4 * sizeof(double))));
typedef float FloatQuad __attribute__((vector_size(4 * sizeof(float))));

SONIVEX_ALWAYS_INLINE Quad round_to_float(Quad v) {
  return __builtin_convertvector(__builtin_convertvector(v, FloatQuad), Quad);
}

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

/// max(v, floor) of one value, with a not-a-number v giving floor.
inline double at_least(double v, double floor) { return v > floor ? v : floor; }

/// Eight consecutive doubles from `p`, which need not be aligned.
SONIVEX_ALWAYS_INLINE Lanes load_lanes(const double* p) { return load_vector<Lanes>(p); }

SONIVEX_ALWAYS_INLINE void store_lanes(double* p, Lanes v) { store_vector(p, v); }

SONIVEX_ALWAYS_INLINE Lanes broadcast(double x) { return broadcast_vector<Lanes>(x); }

}  // namespace mld

#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#endif  // SONIVEX_MLD_PEAQ_LANES_H_
