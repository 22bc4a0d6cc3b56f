// Fixed-notation numbers of the text report.
#ifndef SONIVEX_LIB_FIXED_NOTATION_H_
#define SONIVEX_LIB_FIXED_NOTATION_H_

#include <string>

namespace sonivex {

/// `value` with exactly `decimals` digits after the point, rounded to nearest
/// with ties to even on the float's exact value; "NaN", "inf", "-inf".
std::string format_fixed(float value, int decimals);

}  // namespace sonivex

#endif  // SONIVEX_LIB_FIXED_NOTATION_H_
