#include "sonivex_support/number_format.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <system_error>


namespace sonivex {
namespace {

// `digits` are the significant digits d1 d2 d3 ... of d1.d2d3... × 10^exponent.
std::string lay_out_plainly(bool negative, std::string_view digits, int exponent) {
  std::string text = negative ? "-" : "";
  if (exponent < 0) {
    text += "0.";
    text.append(static_cast<size_t>(-exponent - 1), '0');
    text += digits;
    return text;
  }
  const size_t integer_digits = static_cast<size_t>(exponent) + 1;
  if (digits.size() <= integer_digits) {
    text += digits;
    text.append(integer_digits - digits.size(), '0');
    return text;
  }
  text += digits.substr(0, integer_digits);
  text += '.';
  text += digits.substr(integer_digits);
  return text;
}

template <typename T>
std::string format_shortest_plain(T value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";

  // Scientific notation without a precision gives the shortest digits that
  // round-trip, e.g. "-1.25e-07"; they are then laid out without exponent.
  char buffer[64];
  // The longest shortest form of a double, "-2.2250738585072014e-308", has
  // 24 characters: the buffer always holds it.
  const char* end = std::to_chars(buffer, buffer + sizeof buffer, value,
                                  std::chars_format::scientific).ptr;
  std::string_view text(buffer, static_cast<size_t>(end - buffer));

  const bool negative = text.front() == '-';
  if (negative) text.remove_prefix(1);
  const size_t e = text.find('e');
  std::string digits(text.substr(0, e));
  if (digits.size() > 1) digits.erase(1, 1);  // the point after the first digit
  int exponent = 0;
  std::string_view exponent_text = text.substr(e + 1);
  if (exponent_text.front() == '+') exponent_text.remove_prefix(1);
  std::from_chars(exponent_text.data(), exponent_text.data() + exponent_text.size(), exponent);
  return lay_out_plainly(negative, digits, exponent);
}

}  // namespace

std::string format_shortest(double value) { return format_shortest_plain(value); }
std::string format_shortest(float value) { return format_shortest_plain(value); }

}  // namespace sonivex
