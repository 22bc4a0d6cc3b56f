// Strict number grammars for command-line values (and text cells of the same
// kind): the whole text must be the number, no surrounding blanks, no
// thousands separators, no hexadecimal. A rejected text yields an `Error`
// whose message is the reason text shown to the user:
//
//   integers  [+-]?[0-9]+   ("-" only for signed types)
//     "cannot parse integer from empty string"
//     "invalid digit found in string"      (any other character, a lone sign,
//                                           a "-" on an unsigned type)
//     "number too large to fit in target type"
//     "number too small to fit in target type"
//     "number would be zero for non-zero type"  (for counts that must be
//                                           positive; see kZeroReason)
//   floats    [+-]? ( digits ["." digits*] | "." digits ) ([eE] [+-]? digits)?
//             or [+-]? ("inf" | "infinity" | "nan"), letters in any case
//     "cannot parse float from empty string"
//     "invalid float literal"
//
// Digits are read left to right and the first fault found decides the
// reason: "99999999999x" as a 32-bit unsigned is too large, "x9" invalid.
// Floats are rounded to nearest (ties to even) directly to the target
// precision; a literal beyond the range rounds to an infinity, one below the
// smallest subnormal to a zero, both without error.
#ifndef SONIVEX_CLI_NUMBER_PARSE_H_
#define SONIVEX_CLI_NUMBER_PARSE_H_

#include <cstdint>
#include <limits>
#include <string_view>
#include <type_traits>

#include "sonivex/status.h"

namespace sonivex {

inline constexpr std::string_view kIntegerEmptyReason = "cannot parse integer from empty string";
inline constexpr std::string_view kInvalidDigitReason = "invalid digit found in string";
inline constexpr std::string_view kTooLargeReason = "number too large to fit in target type";
inline constexpr std::string_view kTooSmallReason = "number too small to fit in target type";
// For counts that must be positive, checked by the caller after parsing.
inline constexpr std::string_view kZeroReason = "number would be zero for non-zero type";
inline constexpr std::string_view kFloatEmptyReason = "cannot parse float from empty string";
inline constexpr std::string_view kInvalidFloatReason = "invalid float literal";

/// Decimal integer of type T (uint32_t, int64_t, ...), grammar above.
template <typename T>
Result<T> parse_integer(std::string_view text) {
  static_assert(std::is_integral_v<T> && !std::is_same_v<T, bool>);
  if (text.empty()) return Status::reported_error(std::string(kIntegerEmptyReason));
  bool negative = false;
  if (text.front() == '+' || (std::is_signed_v<T> && text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
    if (text.empty()) return Status::reported_error(std::string(kInvalidDigitReason));
  }
  T value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return Status::reported_error(std::string(kInvalidDigitReason));
    const T digit = static_cast<T>(c - '0');
    if (negative) {
      if (value < (std::numeric_limits<T>::min() + digit) / 10) {
        return Status::reported_error(std::string(kTooSmallReason));
      }
      value = static_cast<T>(value * 10 - digit);
    } else {
      if (value > (std::numeric_limits<T>::max() - digit) / 10) {
        return Status::reported_error(std::string(kTooLargeReason));
      }
      value = static_cast<T>(value * 10 + digit);
    }
  }
  return value;
}

inline Result<uint32_t> parse_u32(std::string_view text) { return parse_integer<uint32_t>(text); }
inline Result<uint64_t> parse_u64(std::string_view text) { return parse_integer<uint64_t>(text); }

/// 32-bit float, grammar above.
Result<float> parse_f32(std::string_view text);

/// 64-bit float, grammar above.
Result<double> parse_f64(std::string_view text);

}  // namespace sonivex

#endif  // SONIVEX_CLI_NUMBER_PARSE_H_
