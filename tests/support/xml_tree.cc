/*
 * Parses a whole XML document into a tree of XmlElement values and reports the first problem with
 * the byte offset where parsing stopped. XmlParser first checks that the text is UTF-8 and holds
 * only allowed XML characters. It then walks the text once with a single position: prolog, one
 * root element read recursively, then trailing comments, processing instructions and white space.
 * Each element keeps its attributes by name, its children in order, and all its character data in
 * one string. find_all searches the finished tree.
 */
#include "support/xml_tree.h"

#include <cstdint>

#include "sonivex_support/utf8.h"

namespace sonivex::testing {

namespace {

// Any byte from 0x80 up counts as a name character, so names in other scripts pass as their UTF-8
// bytes without being decoded.
bool is_name_start(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' ||
         static_cast<unsigned char>(c) >= 0x80;
}

bool is_name_char(char c) {
  return is_name_start(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// XML 1.0 Char: tab, LF, CR, U+0020..U+D7FF, U+E000..U+FFFD, U+10000..U+10FFFF.
bool is_xml_char(uint32_t code) {
  return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
         (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
}

// Checks the whole document's encoding and characters first.
bool valid_characters(std::string_view text, std::string& error) {
  size_t pos = 0;
  while (pos < text.size()) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    // The lead byte sets the length: below 0x80 one byte, 0xC0–0xDF two, 0xE0–0xEF three,
    // 0xF0–0xF7 four. A continuation byte 0x80–0xBF used as a lead gives 0 and fails.
    size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (lead >= 0xF8 || length == 0 || pos + length > text.size()) {
      error = "bad UTF-8 at byte " + std::to_string(pos);
      return false;
    }
    // The mask keeps the lead's payload bits; for a 3-byte lead, 0x7F >> 3 = 0x0F keeps four bits,
    // and each continuation byte then adds six.
    uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
      const auto byte = static_cast<unsigned char>(text[pos + i]);
      if ((byte & 0xC0) != 0x80) {
        error = "bad UTF-8 at byte " + std::to_string(pos);
        return false;
      }
      code = (code << 6) | (byte & 0x3F);
    }
    // This also refuses controls such as U+0001, the surrogates U+D800–U+DFFF, and U+FFFE and
    // U+FFFF.
    if (!is_xml_char(code)) {
      error = "character not allowed in XML at byte " + std::to_string(pos);
      return false;
    }
    pos += length;
  }
  return true;
}

class XmlParser {
 public:
  explicit XmlParser(std::string_view text) : text_(text) {}

  std::optional<XmlElement> document(std::string* error) {
    std::optional<XmlElement> root;
    if (valid_characters(text_, error_) && prolog()) {
      XmlElement element;
      if (parse_element(element, 0) && misc()) {
        if (at_end()) {
          root = std::move(element);
        } else {
          fail("content after the root element");
        }
      }
    }
    // The offset is where parsing stopped, appended to the first recorded message.
    if (!root && error) *error = error_ + " (byte " + std::to_string(pos_) + ")";
    return root;
  }

 private:
  // Only the first message is kept, because every caller up the recursion also returns false and
  // must not replace it.
  bool fail(const std::string& message) {
    if (error_.empty()) error_ = message;
    return false;
  }

  bool at_end() const { return pos_ >= text_.size(); }
  bool starts(std::string_view s) const { return text_.substr(pos_, s.size()) == s; }
  void skip_space() {
    while (!at_end() && is_space(text_[pos_])) ++pos_;
  }

  bool skip_past(std::string_view end, const char* what) {
    const size_t found = text_.find(end, pos_);
    if (found == std::string_view::npos) return fail(std::string("unterminated ") + what);
    pos_ = found + end.size();
    return true;
  }

  bool comment() {
    pos_ += 4;
    const size_t found = text_.find("--", pos_);
    // XML forbids "--" inside a comment, so the first "--" must begin "-->"; "<!-- a -- b -->"
    // fails.
    if (found == std::string_view::npos || text_.substr(found, 3) != "-->") {
      return fail("bad comment");
    }
    pos_ = found + 3;
    return true;
  }

  // Comments, processing instructions and white space.
  bool misc() {
    for (;;) {
      skip_space();
      if (starts("<!--")) {
        if (!comment()) return false;
      } else if (starts("<?")) {
        if (!skip_past("?>", "processing instruction")) return false;
      } else {
        return true;
      }
    }
  }

  bool prolog() {
    // The declaration is recognised only at the first byte; anywhere later, "<?xml" is skipped as
    // a processing instruction.
    if (starts("<?xml") && !skip_past("?>", "XML declaration")) return false;
    if (!misc()) return false;
    // A document type declaration is refused outright, so no entity can be declared.
    if (starts("<!DOCTYPE")) return fail("DOCTYPE not expected");
    return true;
  }

  bool name(std::string& out) {
    if (at_end() || !is_name_start(text_[pos_])) return fail("name expected");
    const size_t start = pos_;
    while (!at_end() && is_name_char(text_[pos_])) ++pos_;
    out = std::string(text_.substr(start, pos_ - start));
    return true;
  }

  // "&amp;", "&#123;", "&#x1F;" after the "&".
  bool reference(std::string& out) {
    ++pos_;
    const size_t end = text_.find(';', pos_);
    // At most 10 characters may stand between "&" and ";"; "&#x41;" and "&#65;" both give "A".
    if (end == std::string_view::npos || end - pos_ > 10) return fail("bad entity reference");
    const std::string_view ref = text_.substr(pos_, end - pos_);
    pos_ = end + 1;
    if (ref == "amp") return out += '&', true;
    if (ref == "lt") return out += '<', true;
    if (ref == "gt") return out += '>', true;
    if (ref == "quot") return out += '"', true;
    if (ref == "apos") return out += '\'', true;
    if (ref.size() < 2 || ref[0] != '#') return fail("unknown entity &" + std::string(ref) + ";");
    // Only a lowercase x marks hex, so "&#X41;" fails the decimal digit check.
    const bool hex = ref[1] == 'x';
    const std::string digits(ref.substr(hex ? 2 : 1));
    if (digits.empty() ||
        digits.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789") !=
            std::string::npos) {
      return fail("bad character reference");
    }
    // At most 9 decimal or 8 hex digits reach this point, so the value fits 32 bits; is_xml_char
    // then refuses anything beyond U+10FFFF.
    const unsigned long code = std::stoul(digits, nullptr, hex ? 16 : 10);
    if (!is_xml_char(static_cast<uint32_t>(code))) return fail("character reference not allowed");
    append_utf8(out, static_cast<uint32_t>(code));
    return true;
  }

  // The value keeps its characters as written, tabs and newlines included, with only references
  // replaced.
  bool attribute_value(std::string& out) {
    const char quote = at_end() ? '\0' : text_[pos_];
    if (quote != '"' && quote != '\'') return fail("quoted attribute value expected");
    ++pos_;
    for (;;) {
      if (at_end()) return fail("unterminated attribute value");
      const char c = text_[pos_];
      if (c == quote) return ++pos_, true;
      if (c == '<') return fail("'<' in attribute value");
      if (c == '&') {
        if (!reference(out)) return false;
      } else {
        out += c;
        ++pos_;
      }
    }
  }

  bool parse_element(XmlElement& element, int depth) {
    // The root is depth 0, so up to 257 levels may nest; one more fails instead of recursing
    // further.
    if (depth > 256) return fail("nesting too deep");
    if (!starts("<")) return fail("element expected");
    ++pos_;
    if (!name(element.name)) return false;
    for (;;) {
      // before shows whether white space was skipped, since an attribute must follow some; `<a
      // b="1"c="2">` fails at c.
      const size_t before = pos_;
      skip_space();
      if (starts("/>")) return pos_ += 2, true;
      if (starts(">")) {
        ++pos_;
        break;
      }
      if (pos_ == before) return fail("space expected before attribute");
      std::string key;
      if (!name(key)) return false;
      skip_space();
      if (!starts("=")) return fail("'=' expected");
      ++pos_;
      skip_space();
      std::string value;
      if (!attribute_value(value)) return false;
      // emplace leaves the map unchanged for a repeated name, and that case is refused.
      if (!element.attributes.emplace(key, value).second) return fail("repeated attribute " + key);
    }
    return content(element, depth);
  }

  // Runs until the end tag, which may hold white space before its ">"; an end tag with any other
  // name fails.
  bool content(XmlElement& element, int depth) {
    for (;;) {
      if (at_end()) return fail("unclosed element <" + element.name + ">");
      if (starts("</")) {
        pos_ += 2;
        std::string end_name;
        if (!name(end_name)) return false;
        skip_space();
        if (!starts(">")) return fail("'>' expected");
        ++pos_;
        if (end_name != element.name) {
          return fail("</" + end_name + "> closes <" + element.name + ">");
        }
        return true;
      }
      if (starts("<!--")) {
        if (!comment()) return false;
      } else if (starts("<![CDATA[")) {
        const size_t start = pos_ + 9;
        if (!skip_past("]]>", "CDATA section")) return false;
        // After skip_past the position is past "]]>", so 3 is subtracted to end before it; CDATA
        // text is added as is, with no references decoded.
        element.text += text_.substr(start, pos_ - 3 - start);
      } else if (starts("<?")) {
        if (!skip_past("?>", "processing instruction")) return false;
      } else if (starts("<")) {
        XmlElement child;
        if (!parse_element(child, depth + 1)) return false;
        element.children.push_back(std::move(child));
      } else if (starts("&")) {
        if (!reference(element.text)) return false;
      } else if (starts("]]>")) {
        return fail("']]>' in character data");
      } else {
        // Text is copied byte by byte with all its white space, and text on both sides of a child
        // lands in the same string.
        element.text += text_[pos_++];
      }
    }
  }

  std::string_view text_;
  size_t pos_ = 0;
  std::string error_;
};

// Walks depth-first, parent before children, and includes the element itself. A class matches only
// when the whole attribute equals it, and an empty class matches any element.
void collect(const XmlElement& element, std::string_view name, std::string_view css_class,
             std::vector<const XmlElement*>& out) {
  if (element.name == name && (css_class.empty() || element.attribute("class") == css_class)) {
    out.push_back(&element);
  }
  for (const XmlElement& child : element.children) collect(child, name, css_class, out);
}

}  // namespace

// A missing attribute and an empty one both give the empty string.
std::string XmlElement::attribute(const std::string& key) const {
  const auto it = attributes.find(key);
  return it == attributes.end() ? std::string() : it->second;
}

std::vector<const XmlElement*> XmlElement::find_all(std::string_view name,
                                                    std::string_view css_class) const {
  std::vector<const XmlElement*> out;
  collect(*this, name, css_class, out);
  return out;
}

std::optional<XmlElement> parse_xml(std::string_view text, std::string* error) {
  return XmlParser(text).document(error);
}

}  // namespace sonivex::testing
