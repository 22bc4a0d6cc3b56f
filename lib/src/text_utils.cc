#include "cli/src/text_utils.h"

#include "cli/src/fatal_stop.h"

namespace sonivex {

std::string indent(uint64_t count) {
  stop_unless(count < 65536, "assertion failed: count < 65536");
  return std::string(static_cast<size_t>(count), ' ');
}

std::string length_line(uint64_t a, const std::string& a_label, uint64_t b,
                        const std::string& b_label) {
  if (a == b) return "";
  const bool shorter = a < b;
  const uint64_t n = shorter ? b - a : a - b;
  return indent(0) + a_label + " is " + std::to_string(n) + " samples " +
         (shorter ? "shorter" : "longer") + " than " + b_label + "\n";
}

}  // namespace sonivex
