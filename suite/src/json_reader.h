// A strict JSON reader for the JSON Lines the suite writes and merges: one
// document per line, read into a tree. Numbers keep their text as written,
// so that a value copied from a shard's line into a merged output is the
// same text, digit for digit.
#ifndef SONIVEX_SUITE_JSON_READER_H_
#define SONIVEX_SUITE_JSON_READER_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sonivex/status.h"

namespace sonivex::suite {

struct JsonMember;

struct JsonNode {
  enum class Type { kNull, kBool, kNumber, kString, kArray, kObject };

  Type type = Type::kNull;
  bool boolean = false;
  /// A number's text as written, or a string's value (escapes resolved).
  std::string text;
  std::vector<JsonNode> items;
  // A vector may hold a type still incomplete here; a std::pair may not.
  std::vector<JsonMember> members;  // in document order

  /// The member `key` of an object, or nullptr (also for other types).
  const JsonNode* find(std::string_view key) const;
  /// The member at `path` ("verdict.result"), or nullptr.
  const JsonNode* at_path(std::string_view path) const;
};

struct JsonMember {
  std::string name;
  JsonNode value;
};

/// What becomes of arrays: kept item by item, or only checked to be valid
/// JSON and left empty in the tree (a reader that needs no array then takes
/// memory in proportion to the objects alone, not to long lists of numbers).
enum class JsonArrays { kKeep, kCheckOnly };

/// The value of the whole `text`; a reported error with the reason and the
/// byte offset otherwise. Nesting deeper than 64 levels is refused; a
/// member name given twice in one object is refused. The arrays inside the
/// top-level member `keep_member` are kept whatever `arrays` says.
Result<JsonNode> parse_json_value(std::string_view text, JsonArrays arrays = JsonArrays::kKeep,
                                  std::string_view keep_member = {});

/// The value of a number written in digits alone (no sign, fraction or
/// exponent) from `min` to `max`; nothing for any other node, or none.
std::optional<uint64_t> whole_number(const JsonNode* node, uint64_t min, uint64_t max);

}  // namespace sonivex::suite

#endif  // SONIVEX_SUITE_JSON_READER_H_
