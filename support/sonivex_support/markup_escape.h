// Text of the file reports, escaped for the markup it goes into: JSON string
// literals and XML character data. File names are bytes; what is not valid
// UTF-8 cannot be carried by either format and is replaced.
#ifndef SONIVEX_LIB_MARKUP_ESCAPE_H_
#define SONIVEX_LIB_MARKUP_ESCAPE_H_

#include <string>
#include <string_view>

namespace sonivex {

/// `text` with every byte that does not belong to a valid UTF-8 sequence
/// (stray continuation bytes, overlong forms, surrogates, code points past
/// U+10FFFF, cut-off sequences) replaced by U+FFFD.
std::string valid_utf8(std::string_view text);

/// A JSON string literal with its quotes: `"`, `\` and control characters
/// escaped ("\n", "\t", "\u001b", ...), invalid UTF-8 replaced by U+FFFD.
std::string json_string(std::string_view text);

/// XML character data, also fit for attribute values: "&", "<", ">", `"` and
/// "'" as entities; control characters other than tab, line feed and
/// carriage return, which XML 1.0 does not allow at all, and invalid UTF-8
/// replaced by U+FFFD.
std::string xml_text(std::string_view text);

}  // namespace sonivex

#endif  // SONIVEX_LIB_MARKUP_ESCAPE_H_
