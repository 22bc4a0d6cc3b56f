// Indentation and the length-comparison lines of the text report.
#ifndef SONIVEX_CLI_TEXT_UTILS_H_
#define SONIVEX_CLI_TEXT_UTILS_H_

#include <cstdint>
#include <string>

namespace sonivex {

/// `count` spaces; counts of 65536 or more are a programming error.
std::string indent(uint64_t count);

/// Compares lengths a and b (samples per channel) under labels A and B:
/// "" when equal, else "{A} is {n} samples shorter than {B}\n" or
/// "{A} is {n} samples longer than {B}\n".
std::string length_line(uint64_t a, const std::string& a_label, uint64_t b,
                        const std::string& b_label);

}  // namespace sonivex

#endif  // SONIVEX_CLI_TEXT_UTILS_H_
