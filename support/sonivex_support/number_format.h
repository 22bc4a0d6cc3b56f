// Numbers written so that they read back exactly: the shortest plain decimal
// text of a 32-bit or 64-bit float.
#ifndef SONIVEX_LIB_NUMBER_FORMAT_H_
#define SONIVEX_LIB_NUMBER_FORMAT_H_

#include <string>

namespace sonivex {

/// The shortest decimal text that reads back as the same value, written out
/// in full without an exponent: "20", "0", "0.1", "0.0000001", "-0", and
/// all 39 digits for 3e38f. NaN is "NaN", infinities "inf" and "-inf".
std::string format_shortest(double value);
std::string format_shortest(float value);

}  // namespace sonivex

#endif  // SONIVEX_LIB_NUMBER_FORMAT_H_
