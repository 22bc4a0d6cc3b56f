/*
 * Parses JSON text into JsonValue trees for tests that inspect the programs' reports, and gives
 * typed access to the result. A recursive-descent JsonParser walks the text once with a single
 * byte position; each parse method consumes its construct and returns false on error, after fail()
 * has kept the first message. document() accepts only whitespace after the value and appends the
 * byte offset where parsing stopped. Numbers stay as their source text until as_u64, as_f32 or
 * as_f64 converts them; accessors throw invalid_argument on a wrong type and out_of_range on a
 * missing member or index.
 */
#include "support/json_value.h"

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

#include "sonivex_support/utf8.h"

namespace sonivex::testing {

namespace {

class JsonParser {
 public:
  explicit JsonParser(std::string_view text) : text_(text) {}

  std::optional<JsonValue> document(std::string* error) {
    JsonValue value;
    skip_space();
    if (parse_value(value, 0)) {
      skip_space();
      // Anything but whitespace after the value fails, e.g. "1 2".
      if (pos_ == text_.size()) return value;
      fail("text after the document");
    }
    // pos_ is where parsing stopped, so the offset points at the offending byte.
    if (error) *error = error_ + " at byte " + std::to_string(pos_);
    return std::nullopt;
  }

 private:
  bool fail(const std::string& message) {
    // Keeps the innermost, earliest cause even when another fail() runs later.
    if (error_.empty()) error_ = message;
    return false;
  }

  bool at_end() const { return pos_ >= text_.size(); }
  // Yields '\0' at the end, so callers' character tests fail there without a separate bounds
  // check.
  char peek() const { return at_end() ? '\0' : text_[pos_]; }

  void skip_space() {
    while (!at_end() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r')) {
      ++pos_;
    }
  }

  // substr clamps at the end, so a truncated "tru" compares unequal and fails.
  bool literal(std::string_view word) {
    if (text_.substr(pos_, word.size()) != word) return fail("unknown literal");
    pos_ += word.size();
    return true;
  }

  bool parse_value(JsonValue& value, int depth) {
    // Each nested array or object adds one to depth; with the top value at 0, 65 nested '[' parse,
    // and the 66th fails here instead of recursing further.
    if (depth > 64) return fail("nesting too deep");
    switch (peek()) {
      case '{': return parse_object(value, depth);
      case '[': return parse_array(value, depth);
      case '"': value.type = JsonValue::Type::kString; return parse_string(value.string);
      case 't': value.type = JsonValue::Type::kBool; value.boolean = true; return literal("true");
      case 'f': value.type = JsonValue::Type::kBool; return literal("false");
      case 'n': value.type = JsonValue::Type::kNull; return literal("null");
      // Anything else is tried as a number, which reports "value expected" for a stray character
      // or the end of text.
      default: value.type = JsonValue::Type::kNumber; return parse_number(value.number);
    }
  }

  bool parse_object(JsonValue& value, int depth) {
    value.type = JsonValue::Type::kObject;
    ++pos_;
    skip_space();
    if (peek() == '}') return ++pos_, true;
    for (;;) {
      skip_space();
      std::string key;
      if (peek() != '"') return fail("object key expected");
      if (!parse_string(key)) return false;
      // Duplicates are refused because lookups return only the first member with a name.
      if (value.has(key)) return fail("duplicate key \"" + key + "\"");
      skip_space();
      if (peek() != ':') return fail("':' expected");
      ++pos_;
      skip_space();
      JsonValue member;
      if (!parse_value(member, depth + 1)) return false;
      // Members keep document order in a vector.
      value.object.push_back({std::move(key), std::move(member)});
      skip_space();
      // After a comma a key must follow, so {"a":1,} fails with "object key expected".
      if (peek() == ',') {
        ++pos_;
        continue;
      }
      if (peek() == '}') return ++pos_, true;
      return fail("',' or '}' expected");
    }
  }

  bool parse_array(JsonValue& value, int depth) {
    value.type = JsonValue::Type::kArray;
    ++pos_;
    skip_space();
    if (peek() == ']') return ++pos_, true;
    for (;;) {
      skip_space();
      JsonValue element;
      // A trailing comma such as [1,] fails here, since ']' is not a value.
      if (!parse_value(element, depth + 1)) return false;
      value.array.push_back(std::move(element));
      skip_space();
      if (peek() == ',') {
        ++pos_;
        continue;
      }
      if (peek() == ']') return ++pos_, true;
      return fail("',' or ']' expected");
    }
  }

  bool digits() {
    const size_t start = pos_;
    while (peek() >= '0' && peek() <= '9') ++pos_;
    return pos_ > start;
  }

  // Optional minus, then a lone 0 or a run of digits, an optional fraction and an optional
  // exponent; "01" stops after the 0, leaving "1" for the caller to refuse, and "+1" fails.
  bool parse_number(std::string& out) {
    const size_t start = pos_;
    if (peek() == '-') ++pos_;
    if (peek() == '0') {
      ++pos_;
    } else if (!digits()) {
      return fail("value expected");
    }
    if (peek() == '.') {
      ++pos_;
      if (!digits()) return fail("digits expected after '.'");
    }
    if (peek() == 'e' || peek() == 'E') {
      ++pos_;
      if (peek() == '+' || peek() == '-') ++pos_;
      if (!digits()) return fail("digits expected in exponent");
    }
    // The text is stored verbatim, e.g. 1.50 stays "1.50".
    out = std::string(text_.substr(start, pos_ - start));
    return true;
  }

  // Reads exactly four hex digits, four bits at a time; "00e9" gives 0xE9.
  bool hex4(uint32_t& code) {
    if (pos_ + 4 > text_.size()) return fail("short \\u escape");
    code = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = text_[pos_++];
      code <<= 4;
      if (c >= '0' && c <= '9') {
        code |= static_cast<uint32_t>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        code |= static_cast<uint32_t>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        code |= static_cast<uint32_t>(c - 'A' + 10);
      } else {
        return fail("bad \\u escape");
      }
    }
    return true;
  }

  bool parse_escape(std::string& out) {
    const char c = peek();
    ++pos_;
    switch (c) {
      case '"': out += '"'; return true;
      case '\\': out += '\\'; return true;
      case '/': out += '/'; return true;
      case 'b': out += '\b'; return true;
      case 'f': out += '\f'; return true;
      case 'n': out += '\n'; return true;
      case 'r': out += '\r'; return true;
      case 't': out += '\t'; return true;
      case 'u': break;
      default: return fail("bad escape");
    }
    uint32_t code = 0;
    if (!hex4(code)) return false;
    if (code >= 0xD800 && code <= 0xDBFF) {
      uint32_t low = 0;
      if (text_.substr(pos_, 2) != "\\u") return fail("lone high surrogate");
      pos_ += 2;
      if (!hex4(low)) return false;
      if (low < 0xDC00 || low > 0xDFFF) return fail("bad low surrogate");
      code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
    } else if (code >= 0xDC00 && code <= 0xDFFF) {
      return fail("lone low surrogate");
    }
    append_utf8(out, code);
    return true;
  }

  // The program writes UTF-8 only; a byte sequence that is not is an error.
  bool utf8_sequence(std::string& out) {
    const auto lead = static_cast<unsigned char>(peek());
    // The lead byte gives the length: 0xC0–0xDF two, 0xE0–0xEF three, 0xF0–0xF7 four; a
    // continuation byte 0x80–0xBF as lead gets 0 and fails, as does 0xF8 or above.
    size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (lead >= 0xF8 || length == 0 || pos_ + length > text_.size()) return fail("bad UTF-8");
    for (size_t i = 1; i < length; ++i) {
      if ((static_cast<unsigned char>(text_[pos_ + i]) & 0xC0) != 0x80) return fail("bad UTF-8");
    }
    // Copied unchanged, so names compare byte for byte with what was passed.
    out += text_.substr(pos_, length);
    pos_ += length;
    return true;
  }

  bool parse_string(std::string& out) {
    ++pos_;  // opening quote
    for (;;) {
      if (at_end()) return fail("unterminated string");
      const auto c = static_cast<unsigned char>(peek());
      if (c == '"') return ++pos_, true;
      // Raw control bytes, newline included, must be escaped inside JSON strings.
      if (c < 0x20) return fail("control character in string");
      if (c == '\\') {
        ++pos_;
        if (!parse_escape(out)) return false;
      } else if (c >= 0x80) {
        if (!utf8_sequence(out)) return false;
      } else {
        out += static_cast<char>(c);
        ++pos_;
      }
    }
  }

  std::string_view text_;
  size_t pos_ = 0;
  std::string error_;
};

void expect_type(const JsonValue& value, JsonValue::Type type, const char* what) {
  if (value.type != type) throw std::invalid_argument(std::string("JSON value is not ") + what);
}

}  // namespace

bool JsonValue::has(std::string_view key) const {
  for (const auto& [name, value] : object) {
    if (name == key) return true;
  }
  return false;
}

// Linear search in document order; a missing key throws out_of_range.
const JsonValue& JsonValue::operator[](std::string_view key) const {
  expect_type(*this, Type::kObject, "an object");
  for (const auto& [name, value] : object) {
    if (name == key) return value;
  }
  throw std::out_of_range("JSON object has no member \"" + std::string(key) + "\"");
}

const JsonValue& JsonValue::operator[](size_t i) const {
  expect_type(*this, Type::kArray, "an array");
  if (i >= array.size()) throw std::out_of_range("JSON array index " + std::to_string(i));
  return array[i];
}

// Objects count members, arrays elements; any other type throws.
size_t JsonValue::size() const {
  if (type == Type::kObject) return object.size();
  expect_type(*this, Type::kArray, "an array");
  return array.size();
}

uint64_t JsonValue::as_u64() const {
  expect_type(*this, Type::kNumber, "a number");
  // Only plain digits pass, so "-1", "1.0" and "1e3" are refused.
  if (number.find_first_not_of("0123456789") != std::string::npos) {
    throw std::invalid_argument("JSON number " + number + " is not an unsigned integer");
  }
  errno = 0;
  const unsigned long long value = std::strtoull(number.c_str(), nullptr, 10);
  // strtoull sets ERANGE beyond 18446744073709551615, e.g. for 18446744073709551616.
  if (errno != 0) throw std::out_of_range("JSON number " + number + " out of range");
  return value;
}

float JsonValue::as_f32() const {
  expect_type(*this, Type::kNumber, "a number");
  return std::strtof(number.c_str(), nullptr);
}

double JsonValue::as_f64() const {
  expect_type(*this, Type::kNumber, "a number");
  return std::strtod(number.c_str(), nullptr);
}

bool JsonValue::as_bool() const {
  expect_type(*this, Type::kBool, "a boolean");
  return boolean;
}

const std::string& JsonValue::as_string() const {
  expect_type(*this, Type::kString, "a string");
  return string;
}

// A fresh parser for each call, so no position or error carries over.
std::optional<JsonValue> parse_json(std::string_view text, std::string* error) {
  return JsonParser(text).document(error);
}

}  // namespace sonivex::testing
