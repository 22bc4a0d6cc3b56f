// Integer arithmetic that must not wrap: sums and products that tell whether
// they fit, and products of two 64-bit numbers divided by a third with a
// 128-bit intermediate (sample positions times rates, durations in µs).
//
// Compilers with a 128-bit integer type and overflow builtins (GCC, Clang)
// use them; others (MSVC) take the portable versions in `portable`, which
// the tests hold to the fast ones on every input they try.
#ifndef SONIVEX_LIB_CHECKED_MATH_H_
#define SONIVEX_LIB_CHECKED_MATH_H_

#include <cstdint>
#include <limits>
#include <optional>
#include <type_traits>

#if defined(__SIZEOF_INT128__) && !defined(SONIVEX_PORTABLE_CHECKED_MATH)
#define SONIVEX_HAS_INT128 1
#endif

#if defined(__has_builtin)
#if __has_builtin(__builtin_add_overflow) && __has_builtin(__builtin_mul_overflow) && \
    !defined(SONIVEX_PORTABLE_CHECKED_MATH)
#define SONIVEX_HAS_OVERFLOW_BUILTINS 1
#endif
#endif

namespace sonivex {

/// An unsigned 128-bit number as two halves.
struct Uint128 {
  uint64_t high = 0;
  uint64_t low = 0;
  bool operator==(const Uint128&) const = default;
};

namespace portable {

/// a × b in full.
constexpr Uint128 multiply(uint64_t a, uint64_t b) {
  const uint64_t a0 = a & 0xFFFFFFFFu, a1 = a >> 32;
  const uint64_t b0 = b & 0xFFFFFFFFu, b1 = b >> 32;
  const uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
  // The middle column: at most 3 × (2^32 - 1), carried into the high half.
  const uint64_t middle = (p00 >> 32) + (p01 & 0xFFFFFFFFu) + (p10 & 0xFFFFFFFFu);
  return Uint128{p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32),
                 (middle << 32) | (p00 & 0xFFFFFFFFu)};
}

/// n ÷ d rounded down; d must not be 0. The high half divides directly; the
/// low half by long division, one quotient bit at a time.
constexpr Uint128 divide(Uint128 n, uint64_t d) {
  uint64_t remainder = n.high % d;
  uint64_t quotient = 0;
  for (int bit = 63; bit >= 0; --bit) {
    const bool carry = (remainder >> 63) != 0;  // the shifted remainder has 65 bits
    remainder = (remainder << 1) | ((n.low >> bit) & 1u);
    quotient <<= 1;
    if (carry || remainder >= d) {
      remainder -= d;
      quotient |= 1u;
    }
  }
  return Uint128{n.high / d, quotient};
}

// Like the compilers' overflow builtins, these store the wrapped-around
// result (two's complement) and tell whether the true one fits.
template <typename T>
constexpr bool add(T a, T b, T& sum) {
  static_assert(std::numeric_limits<T>::is_integer);
  using U = std::make_unsigned_t<T>;
  sum = static_cast<T>(static_cast<U>(static_cast<U>(a) + static_cast<U>(b)));
  if constexpr (std::numeric_limits<T>::is_signed) {
    return !((b > 0 && a > std::numeric_limits<T>::max() - b) ||
             (b < 0 && a < std::numeric_limits<T>::min() - b));
  } else {
    return a <= std::numeric_limits<T>::max() - b;
  }
}

template <typename T>
constexpr bool multiply(T a, T b, T& product) {
  static_assert(std::numeric_limits<T>::is_integer && !std::numeric_limits<T>::is_signed);
  product = static_cast<T>(std::uintmax_t{a} * std::uintmax_t{b});
  return a == 0 || b <= std::numeric_limits<T>::max() / a;
}

}  // namespace portable

/// a × b in full.
constexpr Uint128 multiply_wide(uint64_t a, uint64_t b) {
#ifdef SONIVEX_HAS_INT128
  const unsigned __int128 p = static_cast<unsigned __int128>(a) * b;
  return Uint128{static_cast<uint64_t>(p >> 64), static_cast<uint64_t>(p)};
#else
  return portable::multiply(a, b);
#endif
}

/// a × b ÷ d rounded down, in 128 bits; d must not be 0.
constexpr Uint128 multiply_divide(uint64_t a, uint64_t b, uint64_t d) {
#ifdef SONIVEX_HAS_INT128
  const unsigned __int128 q = static_cast<unsigned __int128>(a) * b / d;
  return Uint128{static_cast<uint64_t>(q >> 64), static_cast<uint64_t>(q)};
#else
  return portable::divide(portable::multiply(a, b), d);
#endif
}

/// a × b ÷ d rounded down when it fits in 64 bits; nothing when it does not.
/// d must not be 0.
constexpr std::optional<uint64_t> multiply_divide_fits(uint64_t a, uint64_t b, uint64_t d) {
  const Uint128 q = multiply_divide(a, b, d);
  if (q.high != 0) return std::nullopt;
  return q.low;
}

/// Stores a + b in `sum` (wrapped around when it does not fit) and tells
/// whether it fits.
template <typename T>
constexpr bool add_fits(T a, T b, T& sum) {
#ifdef SONIVEX_HAS_OVERFLOW_BUILTINS
  return !__builtin_add_overflow(a, b, &sum);
#else
  return portable::add(a, b, sum);
#endif
}

/// Stores a × b in `product` (wrapped around when it does not fit) and tells
/// whether it fits. Unsigned types.
template <typename T>
constexpr bool multiply_fits(T a, T b, T& product) {
#ifdef SONIVEX_HAS_OVERFLOW_BUILTINS
  return !__builtin_mul_overflow(a, b, &product);
#else
  return portable::multiply(a, b, product);
#endif
}

}  // namespace sonivex

#endif  // SONIVEX_LIB_CHECKED_MATH_H_
