#include "cli/src/number_parse.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <system_error>

namespace sonivex {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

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
  size_t pos = skip_digits(text, 0);
  size_t digits = pos;
  if (pos < text.size() && text[pos] == '.') {
    const size_t fraction_start = pos + 1;
    pos = skip_digits(text, fraction_start);
    digits += pos - fraction_start;
  }
  if (digits == 0) return false;
  if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
    ++pos;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
    const size_t exponent_start = pos;
    pos = skip_digits(text, exponent_start);
    if (pos == exponent_start) return false;
  }
  return pos == text.size();
}

// Whether a decimal literal whose correctly rounded value fell outside the
// finite non-zero range of its type is large (rounds to infinity) rather than
// small (rounds to zero): the power of ten of its first significant digit is
// then far from zero either way, so its sign decides.
bool is_beyond_largest(std::string_view literal) {
  const size_t exponent_mark = literal.find_first_of("eE");
  const std::string_view mantissa = literal.substr(0, exponent_mark);
  const size_t point = std::min(mantissa.find('.'), mantissa.size());
  const size_t first_significant = mantissa.find_first_of("123456789");
  // Integer digits before the point, counted from the first significant one;
  // negative when the first significant digit lies after the point.
  int64_t magnitude = first_significant < point
                          ? static_cast<int64_t>(point - first_significant)
                          : -static_cast<int64_t>(first_significant - point - 1);
  if (exponent_mark != std::string_view::npos) {
    std::string_view exponent = literal.substr(exponent_mark + 1);
    const bool negative = !exponent.empty() && exponent.front() == '-';
    if (!exponent.empty() && (exponent.front() == '-' || exponent.front() == '+')) {
      exponent.remove_prefix(1);
    }
    constexpr int64_t kSaturated = int64_t{1} << 40;
    int64_t value = 0;
    for (char c : exponent) value = std::min(value * 10 + (c - '0'), kSaturated);
    magnitude += negative ? -value : value;
  }
  return magnitude > 0;
}

template <typename T>
Result<T> parse_float(std::string_view text) {
  if (text.empty()) return Status::reported_error(std::string(kFloatEmptyReason));
  const bool negative = text.front() == '-';
  std::string_view body = text;
  if (body.front() == '+' || body.front() == '-') body.remove_prefix(1);
  const T sign = negative ? T{-1} : T{1};
  if (equals_ignoring_case(body, "inf") || equals_ignoring_case(body, "infinity")) {
    return sign * std::numeric_limits<T>::infinity();
  }
  if (equals_ignoring_case(body, "nan")) {
    return std::copysign(std::numeric_limits<T>::quiet_NaN(), sign);
  }
  if (!is_decimal_literal(body)) return Status::reported_error(std::string(kInvalidFloatReason));

  T magnitude = 0;
  const auto [end, status] = std::from_chars(body.data(), body.data() + body.size(), magnitude,
                                             std::chars_format::general);
  if (status == std::errc::result_out_of_range) {
    magnitude = is_beyond_largest(body) ? std::numeric_limits<T>::infinity() : T{0};
  } else if (status != std::errc() || end != body.data() + body.size()) {
    return Status::reported_error(std::string(kInvalidFloatReason));
  }
  return negative ? -magnitude : magnitude;
}

}  // namespace

Result<float> parse_f32(std::string_view text) { return parse_float<float>(text); }

Result<double> parse_f64(std::string_view text) { return parse_float<double>(text); }

}  // namespace sonivex
