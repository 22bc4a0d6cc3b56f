#include "sonivex_support/quote.h"

#include <cstdint>
#include <cstdio>

#include "sonivex_support/utf8.h"

namespace sonivex {
namespace {

void append_ascii(std::string& out, char c) {
  switch (c) {
    case '"': out += "\\\""; return;
    case '\\': out += "\\\\"; return;
    case '\t': out += "\\t"; return;
    case '\r': out += "\\r"; return;
    case '\n': out += "\\n"; return;
    case '\0': out += "\\0"; return;
    default: break;
  }
  if (c < 0x20 || c == 0x7F) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(c));
    out += buf;
    return;
  }
  out += c;
}

}  // namespace

std::string quote(std::string_view text) {
  std::string out = "\"";
  size_t i = 0;
  while (i < text.size()) {
    const auto byte = static_cast<uint8_t>(text[i]);
    if (byte < 0x80) {
      append_ascii(out, text[i]);
      ++i;
      continue;
    }
    const size_t len = utf8_sequence_length(text.substr(i));
    // An invalid lead or broken sequence is escaped one byte at a time, 0xFF as "\xFF", and
    // scanning resumes at the next byte.
    if (len == 0) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", static_cast<unsigned>(byte));
      out += buf;
      ++i;
      continue;
    }
    if (len == 2 && byte == 0xC2 && static_cast<uint8_t>(text[i + 1]) <= 0x9F) {
      // U+0080 to U+009F, the C1 control characters.
      char buf[16];
      std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(static_cast<uint8_t>(text[i + 1])));
      out += buf;
    } else {
      out.append(text.substr(i, len));
    }
    i += len;
  }
  out += '"';
  return out;
}

}  // namespace sonivex
