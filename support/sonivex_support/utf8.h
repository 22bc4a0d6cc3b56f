// Strict UTF-8 (RFC 3629): no overlong forms, no surrogates, nothing above
// U+10FFFF, no truncated sequences.
#ifndef SONIVEX_LIB_UTF8_H_
#define SONIVEX_LIB_UTF8_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace sonivex {

/// Length of the well-formed UTF-8 sequence at the start of non-empty `text`
/// (1 for ASCII), or 0 when it is not well formed.
size_t utf8_sequence_length(std::string_view text);

/// True when all of `text` is well-formed UTF-8.
bool is_valid_utf8(std::string_view text);

/// Appends the UTF-8 encoding of `code_point` (at most U+10FFFF) to `out`.
void append_utf8(std::string& out, uint32_t code_point);

}  // namespace sonivex

#endif  // SONIVEX_LIB_UTF8_H_
