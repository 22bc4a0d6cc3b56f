// Indentation and the length-comparison lines of the text report.
#ifndef SONIVEX_LIB_TEXT_UTILS_H_
#define SONIVEX_LIB_TEXT_UTILS_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace sonivex {

/// `count` spaces.
std::string indent(size_t count);

/// Compares lengths a and b (samples per channel) under labels A and B:
/// "" when equal, else "{A} is {n} samples shorter than {B}\n" or
/// "{A} is {n} samples longer than {B}\n".
std::string length_line(uint64_t a, const std::string& a_label, uint64_t b,
                        const std::string& b_label);

}  // namespace sonivex

#endif  // SONIVEX_LIB_TEXT_UTILS_H_
