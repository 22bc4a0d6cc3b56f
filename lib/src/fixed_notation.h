// Fixed-notation numbers of the text report.
#ifndef SONIVEX_CLI_FIXED_NOTATION_H_
#define SONIVEX_CLI_FIXED_NOTATION_H_

#include <string>

namespace sonivex {

/// `value` with exactly `decimals` digits after the point, rounded to nearest
/// with ties to even on the float's exact value; "NaN", "inf", "-inf".
std::string format_fixed(float value, int decimals);

}  // namespace sonivex

#endif  // SONIVEX_CLI_FIXED_NOTATION_H_
