/*
 * Escapes byte strings as JSON string literals and as XML character data, replacing what is not
 * valid UTF-8. for_each_character splits the text with utf8_sequence_length. Each escaper passes
 * it one callback for single ASCII bytes, where that markup's escaping happens, and one for
 * multi-byte sequences and replacement characters. Those are copied as they are, or filtered
 * further in xml_text.
 */
#include "sonivex_support/markup_escape.h"

#include <cstdint>
#include <cstdio>

#include "sonivex_support/utf8.h"

namespace sonivex {

namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";  // U+FFFD

// Calls `ascii(c)` for each ASCII character and `other(sequence)` for each
// longer valid sequence and each replacement character.
template <typename Ascii, typename Other>
void for_each_character(std::string_view text, Ascii ascii, Other other) {
  size_t pos = 0;
  while (pos < text.size()) {
    // A length of 0 marks a byte that starts no valid sequence. Moving past just that byte lets
    // the next one begin afresh, so each bad byte becomes its own U+FFFD: "end\xE2\x82" gives two.
    const size_t length = utf8_sequence_length(text.substr(pos));
    if (length == 0) {
      other(kReplacementCharacter);
      ++pos;
    } else if (length == 1) {
      ascii(text[pos]);
      ++pos;
    } else {
      other(text.substr(pos, length));
      pos += length;
    }
  }
}

}  // namespace

std::string valid_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for_each_character(
      text, [&out](char c) { out += c; }, [&out](std::string_view s) { out += s; });
  return out;
}

std::string json_string(std::string_view text) {
  std::string out = "\"";
  const auto ascii = [&out](char c) {
    switch (c) {
      case '"': out += "\\\""; return;
      case '\\': out += "\\\\"; return;
      case '\n': out += "\\n"; return;
      case '\r': out += "\\r"; return;
      case '\t': out += "\\t"; return;
      case '\b': out += "\\b"; return;
      case '\f': out += "\\f"; return;
      default: break;
    }
    if (static_cast<unsigned char>(c) < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
      out += escape;
    } else {
      out += c;
    }
  };
  for_each_character(text, ascii, [&out](std::string_view s) { out += s; });
  return out + "\"";
}

std::string xml_text(std::string_view text) {
  std::string out;
  const auto ascii = [&out](char c) {
    switch (c) {
      case '&': out += "&amp;"; return;
      case '<': out += "&lt;"; return;
      case '>': out += "&gt;"; return;
      case '"': out += "&quot;"; return;
      case '\'': out += "&apos;"; return;
      case '\t': case '\n': case '\r': out += c; return;
      default: break;
    }
    const auto byte = static_cast<unsigned char>(c);
    // XML 1.0 allows these control bytes neither raw nor as character references, so they cannot
    // be escaped and are replaced.
    if (byte < 0x20) {
      out += kReplacementCharacter;
    } else {
      out += c;
    }
  };
  const auto other = [&out](std::string_view s) {
    // U+FFFE and U+FFFF are no XML characters either.
    if (s == "\xEF\xBF\xBE" || s == "\xEF\xBF\xBF") {
      out += kReplacementCharacter;
    } else {
      out += s;
    }
  };
  for_each_character(text, ascii, other);
  return out;
}

}  // namespace sonivex
