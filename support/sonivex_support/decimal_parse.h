// Decimal literals to binary floating point, correctly rounded (to nearest,
// ties to even) by exact integer arithmetic. It is the one number reader of
// the trace cells and the option values on every platform: the standard
// library's floating-point from_chars is missing from some (libc++ before
// version 20) and the C library's strtod depends on the locale, while these
// values have to be the same bits everywhere. The tests hold it to
// from_chars wherever that exists.
#ifndef SONIVEX_LIB_DECIMAL_PARSE_H_
#define SONIVEX_LIB_DECIMAL_PARSE_H_

#include <optional>
#include <string_view>

namespace sonivex {

/// The value of `text` when all of it is an unsigned decimal literal:
/// digits, optionally a point and more digits (at least one digit in all),
/// optionally `e` or `E`, a sign and at least one digit. A value beyond the
/// largest finite one rounds to infinity, one below half the smallest
/// subnormal to zero, as the nearest-rounding rules say. Nothing for any
/// other text (signs, "inf" and "nan" are for the callers).
std::optional<double> parse_decimal_double(std::string_view text);
std::optional<float> parse_decimal_float(std::string_view text);

}  // namespace sonivex

#endif  // SONIVEX_LIB_DECIMAL_PARSE_H_
