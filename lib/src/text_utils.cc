/*
 * Builds space indentation and the report line stating by how many samples one length differs from
 * another.
 */
#include "lib/src/text_utils.h"

namespace sonivex {

std::string indent(size_t count) { return std::string(count, ' '); }

std::string length_line(uint64_t a, const std::string& a_label, uint64_t b,
                        const std::string& b_label) {
  if (a == b) return "";
  const bool shorter = a < b;
  // Subtracting the smaller from the larger keeps the unsigned difference from wrapping; a=100,
  // b=160 gives n=60, "shorter".
  const uint64_t n = shorter ? b - a : a - b;
  return indent(0) + a_label + " is " + std::to_string(n) + " samples " +
         (shorter ? "shorter" : "longer") + " than " + b_label + "\n";
}

}  // namespace sonivex
