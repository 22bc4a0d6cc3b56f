// The CTest measurement line, for test harnesses that collect the MLD.
#ifndef SONIVEX_CTEST_MEASUREMENT_H_
#define SONIVEX_CTEST_MEASUREMENT_H_

#include <string>

#include "sonivex/export.h"

namespace sonivex {

/// The line for bit-exact files, with the fixed value "0.0".
SONIVEX_EXPORT std::string ctest_measurement_bit_exact();

/// The line for files that differ, with the overall MLD in its shortest
/// plain-decimal form ("0", "1.5", "NaN").
SONIVEX_EXPORT std::string ctest_measurement(float overall_mld);

}  // namespace sonivex

#endif  // SONIVEX_CTEST_MEASUREMENT_H_
