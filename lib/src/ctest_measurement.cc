/*
 * Builds the one-line CTest measurement element named MLD, holding "0.0" for bit-exact files and
 * otherwise the overall MLD in format_shortest's notation.
 */
#include "sonivex/ctest_measurement.h"

#include "sonivex_support/number_format.h"

namespace sonivex {

namespace {

std::string measurement_line(const std::string& value) {
  return "<CTestMeasurement type=\"numeric/double\" name=\"MLD\">" + value + "</CTestMeasurement>\n";
}

}  // namespace

std::string ctest_measurement_bit_exact() { return measurement_line("0.0"); }

std::string ctest_measurement(float overall_mld) {
  return measurement_line(format_shortest(overall_mld));
}

}  // namespace sonivex
