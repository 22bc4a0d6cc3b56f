// A strict JSON reader for tests (RFC 8259: no trailing commas, no comments,
// no NaN literals, duplicate keys refused), so that tests can read back what
// the program writes and check it value by value.
#ifndef SONIVEX_TESTS_SUPPORT_JSON_VALUE_H_
#define SONIVEX_TESTS_SUPPORT_JSON_VALUE_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sonivex::testing {

struct JsonMember;

struct JsonValue {
  enum class Type { kNull, kBool, kNumber, kString, kArray, kObject };

  Type type = Type::kNull;
  bool boolean = false;
  std::string number;  // the number's text as written
  std::string string;
  std::vector<JsonValue> array;
  // A vector may hold a type still incomplete here; a std::pair may not.
  std::vector<JsonMember> object;  // in document order

  bool is_null() const { return type == Type::kNull; }
  bool has(std::string_view key) const;
  /// The member `key` of an object; throws std::out_of_range naming it.
  const JsonValue& operator[](std::string_view key) const;
  /// Element `i` of an array; throws std::out_of_range.
  const JsonValue& operator[](size_t i) const;
  size_t size() const;

  /// Numbers read exactly: an integer without sign, fraction or exponent;
  /// a float as the nearest 32-bit or 64-bit value. Throw on other types.
  uint64_t as_u64() const;
  float as_f32() const;
  double as_f64() const;
  bool as_bool() const;
  const std::string& as_string() const;
};

struct JsonMember {
  std::string name;
  JsonValue value;
};

/// The value of a whole document, or nothing with the reason in `error`.
std::optional<JsonValue> parse_json(std::string_view text, std::string* error = nullptr);

}  // namespace sonivex::testing

#endif  // SONIVEX_TESTS_SUPPORT_JSON_VALUE_H_
