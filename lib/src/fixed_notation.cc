#include "lib/src/fixed_notation.h"

#include <charconv>
#include <cmath>

namespace sonivex {

std::string format_fixed(float value, int decimals) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  // Widening to double is exact; to_chars with a precision rounds the exact
  // binary value correctly, ties to even.
  char buffer[400];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value),
                              std::chars_format::fixed, decimals);
  return std::string(buffer, result.ptr);
}

}  // namespace sonivex
