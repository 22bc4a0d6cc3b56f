// A file name or other user text as it appears inside a message: enclosed in
// double quotes, with the characters that would break the line or the quoting
// escaped.
#ifndef SONIVEX_LIB_QUOTE_H_
#define SONIVEX_LIB_QUOTE_H_

#include <string>
#include <string_view>

namespace sonivex {

/// `text` in double quotes. Inside them `"`, `\`, tab, carriage return, line
/// feed and NUL are written \" \\ \t \r \n \0; other ASCII control characters
/// (and DEL) and the C1 controls U+0080 to U+009F as \u{hex}, lowercase
/// without leading zeros, e.g. \u{1b}.
/// Valid UTF-8 beyond ASCII passes through unchanged; a byte that is not part
/// of valid UTF-8 is written \xHH (two uppercase hex digits).
std::string quote(std::string_view text);

}  // namespace sonivex

#endif  // SONIVEX_LIB_QUOTE_H_
