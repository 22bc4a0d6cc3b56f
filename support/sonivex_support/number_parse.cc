/*
 * Parses float and double text under the header's strict grammar. After an optional sign comes
 * either inf, infinity or nan in any case, or an unsigned literal that is_decimal_literal checks
 * before the project's decimal reader converts it. The sign is stripped first and applied last: by
 * multiplication for infinity, copysign for NaN and negation for numbers. Empty text, text that
 * fails the grammar and text the reader rejects each give a reported error with the header's
 * reason.
 */
#include "sonivex_support/number_parse.h"

#include "sonivex_support/decimal_parse.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <optional>
#include <type_traits>

namespace sonivex {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Only ASCII letters are lowered, so lower_word must already be lower case.
bool equals_ignoring_case(std::string_view text, std::string_view lower_word) {
  if (text.size() != lower_word.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower_word[i]) return false;
  }
  return true;
}

size_t skip_digits(std::string_view text, size_t pos) {
  while (pos < text.size() && is_digit(text[pos])) ++pos;
  return pos;
}

// Unsigned decimal literal: digits with an optional fraction (at least one
// digit on either side of the point) and an optional exponent.
bool is_decimal_literal(std::string_view text) {
  // Example "5.": pos stops at 1, the point adds no fraction digits, digits is 1 and the text
  // passes. "." gives digits 0 and fails.
  size_t pos = skip_digits(text, 0);
  size_t digits = pos;
  if (pos < text.size() && text[pos] == '.') {
    const size_t fraction_start = pos + 1;
    pos = skip_digits(text, fraction_start);
    digits += pos - fraction_start;
  }
  if (digits == 0) return false;
  // The exponent needs a digit after its optional sign, so "1e" and "1e+" fail. Its length is not
  // limited here.
  if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
    ++pos;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
    const size_t exponent_start = pos;
    pos = skip_digits(text, exponent_start);
    if (pos == exponent_start) return false;
  }
  // Anything left over, such as a second point or a blank, rejects the whole text.
  return pos == text.size();
}

template <typename T>
Result<T> parse_float(std::string_view text) {
  if (text.empty()) return Status::reported_error(std::string(kFloatEmptyReason));
  // Only one sign is stripped, so in "--1" or "+-1" the second sign stays in body and fails the
  // literal check.
  const bool negative = text.front() == '-';
  std::string_view body = text;
  if (body.front() == '+' || body.front() == '-') body.remove_prefix(1);
  const T sign = negative ? T{-1} : T{1};
  if (equals_ignoring_case(body, "inf") || equals_ignoring_case(body, "infinity")) {
    return sign * std::numeric_limits<T>::infinity();
  }
  if (equals_ignoring_case(body, "nan")) {
    // copysign gives "-nan" a NaN with its sign bit set.
    return std::copysign(std::numeric_limits<T>::quiet_NaN(), sign);
  }
  if (!is_decimal_literal(body)) return Status::reported_error(std::string(kInvalidFloatReason));

  // Beyond the type's range the value reads as infinity, below it as zero.
  std::optional<T> magnitude;
  if constexpr (std::is_same_v<T, float>) {
    magnitude = parse_decimal_float(body);
  } else {
    magnitude = parse_decimal_double(body);
  }
  if (!magnitude) return Status::reported_error(std::string(kInvalidFloatReason));
  // Negation rather than multiplication keeps the sign on zero, so "-0" and "-1e-400" give -0.
  return negative ? -*magnitude : *magnitude;
}

}  // namespace

Result<float> parse_f32(std::string_view text) { return parse_float<float>(text); }

Result<double> parse_f64(std::string_view text) { return parse_float<double>(text); }

}  // namespace sonivex
