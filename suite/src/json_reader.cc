/*
 * Parses one JSON text into a JsonNode tree by recursive descent and offers lookups into it. The
 * Parser walks the text with one position, fills nodes in place and records only the first error,
 * with its byte offset. Numbers keep their source text and are left to whole_number to convert. An
 * array's items are stored only under JsonArrays::kKeep or inside the top-level member named
 * keep_member; dropped items are still fully parsed, so the whole text is checked either way.
 */
#include "json_reader.h"

#include <cstdint>
#include <unordered_set>

#include "sonivex_support/utf8.h"

namespace sonivex::suite {

// Returns the first member with that name by linear scan; the parser rejects duplicate names, so
// there is at most one. Any non-object, arrays included, yields null.
const JsonNode* JsonNode::find(std::string_view key) const {
  if (type != Type::kObject) return nullptr;
  for (const auto& [name, value] : members) {
    if (name == key) return &value;
  }
  return nullptr;
}

// Follows a dotted path one name per step: "a.b" looks up "a" and then "b" in its value, and any
// missing step gives null. A path without dots is a single find.
const JsonNode* JsonNode::at_path(std::string_view path) const {
  const JsonNode* node = this;
  while (node != nullptr) {
    const size_t dot = path.find('.');
    node = node->find(path.substr(0, dot));
    if (dot == std::string_view::npos) break;
    path.remove_prefix(dot + 1);
  }
  return node;
}

namespace {

// Bounds the recursion, so a deeply nested text fails with "nested too deeply" instead of
// recursing without limit.
constexpr int kMaxDepth = 64;
constexpr size_t kLinearLookup = 16;

class Parser {
 public:
  Parser(std::string_view text, JsonArrays arrays, std::string_view keep_member)
      : text_(text), arrays_(arrays), keep_member_(keep_member) {}

  Result<JsonNode> document() {
    JsonNode root;
    if (!value(root, 0)) return failure();
    skip_blanks();
    // Only blanks may follow the value; "1 2" fails here with "text after the value".
    if (pos_ != text_.size()) return fail_at("text after the value");
    return root;
  }

 private:
  bool value(JsonNode& node, int depth) {
    if (depth >= kMaxDepth) return fail("nested too deeply");
    skip_blanks();
    if (pos_ >= text_.size()) return fail("value expected");
    const char c = text_[pos_];
    if (c == '{') return object(node, depth);
    if (c == '[') return array(node, depth);
    if (c == '"') {
      node.type = JsonNode::Type::kString;
      return string(node.text);
    }
    if (c == '-' || (c >= '0' && c <= '9')) return number(node);
    if (literal("true")) {
      node.type = JsonNode::Type::kBool;
      node.boolean = true;
      return true;
    }
    // false leaves the boolean as JsonNode constructs it, and null below leaves the type as
    // constructed.
    if (literal("false")) {
      node.type = JsonNode::Type::kBool;
      return true;
    }
    if (literal("null")) return true;
    return fail("value expected");
  }

  bool object(JsonNode& node, int depth) {
    node.type = JsonNode::Type::kObject;
    ++pos_;
    skip_blanks();
    if (consume('}')) return true;
    // Names of a large object are looked up in a set, so that an object of
    // many members takes linear time.
    std::unordered_set<std::string> names;
    while (true) {
      skip_blanks();
      std::string name;
      if (pos_ >= text_.size() || text_[pos_] != '"') return fail("member name expected");
      if (!string(name)) return false;
      // Below 16 members, a scan of the members is cheap. When the 16th member is added, the 15
      // stored names are copied into the set and the new one is inserted, so every later check
      // uses the set.
      const bool seen = node.members.size() < kLinearLookup ? node.find(name) != nullptr
                                                            : names.contains(name);
      if (seen) return fail("duplicate member \"" + name + "\"");
      if (node.members.size() + 1 == kLinearLookup) {
        for (const JsonMember& member : node.members) names.insert(member.name);
      }
      if (node.members.size() + 1 >= kLinearLookup) names.insert(name);
      skip_blanks();
      if (!consume(':')) return fail("':' expected");
      JsonNode member;
      // keeping_ is saved and restored around the member's value, so it is true only within the
      // value of the outermost object's member named keep_member_.
      const bool keeping = keeping_;
      if (depth == 0 && !keep_member_.empty() && name == keep_member_) keeping_ = true;
      if (!value(member, depth + 1)) return false;
      keeping_ = keeping;
      node.members.push_back(JsonMember{std::move(name), std::move(member)});
      skip_blanks();
      if (consume('}')) return true;
      if (!consume(',')) return fail("',' or '}' expected");
    }
  }

  bool array(JsonNode& node, int depth) {
    node.type = JsonNode::Type::kArray;
    ++pos_;
    skip_blanks();
    if (consume(']')) return true;
    while (true) {
      JsonNode item;
      if (!value(item, depth + 1)) return false;
      // Items that are not kept are parsed and validated, then discarded.
      if (arrays_ == JsonArrays::kKeep || keeping_) node.items.push_back(std::move(item));
      skip_blanks();
      if (consume(']')) return true;
      if (!consume(',')) return fail("',' or ']' expected");
    }
  }

  bool number(JsonNode& node) {
    node.type = JsonNode::Type::kNumber;
    const size_t start = pos_;
    consume('-');
    // A lone 0 cannot be followed by more digits: "01" parses as 0 and then fails on the "1".
    // "-0.5e+3" is accepted and kept as those seven characters.
    if (consume('0')) {
    } else if (!digits()) {
      return fail("digit expected");
    }
    if (consume('.') && !digits()) return fail("digit expected after '.'");
    if (consume('e') || consume('E')) {
      if (!consume('+')) consume('-');
      if (!digits()) return fail("digit expected in exponent");
    }
    node.text = std::string(text_.substr(start, pos_ - start));
    return true;
  }

  bool digits() {
    const size_t start = pos_;
    while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
    return pos_ > start;
  }

  bool string(std::string& out) {
    ++pos_;  // the opening quote
    while (true) {
      if (pos_ >= text_.size()) return fail("unterminated string");
      const char c = text_[pos_];
      if (c == '"') {
        ++pos_;
        return true;
      }
      if (static_cast<unsigned char>(c) < 0x20) return fail("control character in string");
      if (c != '\\') {
        // Unescaped bytes are copied one whole UTF-8 sequence at a time; a length of 0 from
        // utf8_sequence_length counts as invalid.
        const size_t length = utf8_sequence_length(text_.substr(pos_));
        if (length == 0) return fail("invalid UTF-8");
        out.append(text_.substr(pos_, length));
        pos_ += length;
        continue;
      }
      ++pos_;
      if (pos_ >= text_.size()) return fail("unterminated string");
      const char escape = text_[pos_++];
      switch (escape) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          uint32_t unit = 0;
          if (!hex4(unit)) return false;
          if (unit >= 0xd800 && unit < 0xdc00) {
            uint32_t low = 0;
            if (!literal("\\u") || !hex4(low) || low < 0xdc00 || low >= 0xe000) {
              return fail("unpaired surrogate");
            }
            unit = 0x10000 + ((unit - 0xd800) << 10) + (low - 0xdc00);
          } else if (unit >= 0xdc00 && unit < 0xe000) {
            return fail("unpaired surrogate");
          }
          append_utf8(out, unit);
          break;
        }
        default: return fail("unknown escape");
      }
    }
  }

  bool hex4(uint32_t& unit) {
    if (text_.size() - pos_ < 4) return fail("four hex digits expected");
    for (int i = 0; i < 4; ++i) {
      const char c = text_[pos_++];
      unit <<= 4;
      if (c >= '0' && c <= '9') unit |= static_cast<uint32_t>(c - '0');
      else if (c >= 'a' && c <= 'f') unit |= static_cast<uint32_t>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') unit |= static_cast<uint32_t>(c - 'A' + 10);
      else return fail("four hex digits expected");
    }
    return true;
  }

  bool literal(std::string_view word) {
    // substr stops at the text's end, so a truncated word compares unequal rather than reading
    // past it.
    if (text_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }

  bool consume(char c) {
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }

  void skip_blanks() {
    while (pos_ < text_.size() &&
           (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n' || text_[pos_] == '\r')) {
      ++pos_;
    }
  }

  bool fail(std::string reason) {
    // Only the first failure is kept: callers unwind by returning false, and later calls to fail
    // on the way out do not overwrite the inner reason.
    if (error_.empty()) error_ = std::move(reason) + " at byte " + std::to_string(pos_);
    return false;
  }
  Result<JsonNode> fail_at(std::string reason) {
    fail(std::move(reason));
    return failure();
  }
  Result<JsonNode> failure() const { return Status::reported_error(error_); }

  std::string_view text_;
  JsonArrays arrays_;
  std::string_view keep_member_;  // a top-level member whose arrays are kept
  bool keeping_ = false;          // inside it
  size_t pos_ = 0;
  std::string error_;
};

}  // namespace

Result<JsonNode> parse_json_value(std::string_view text, JsonArrays arrays,
                                  std::string_view keep_member) {
  return Parser(text, arrays, keep_member).document();
}

// Accepts only plain non-negative decimal text within [min, max]: "-1", "1.0", "1e3" and "007" are
// rejected, and "0" is accepted. A null or non-number node gives nullopt.
std::optional<uint64_t> whole_number(const JsonNode* node, uint64_t min, uint64_t max) {
  if (node == nullptr || node->type != JsonNode::Type::kNumber) return std::nullopt;
  const std::string& text = node->text;
  // At most 19 digits: the value cannot overflow on its way to `max`.
  if (text.empty() || text.size() > 19 || (text.size() > 1 && text.front() == '0')) {
    return std::nullopt;
  }
  uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  if (value < min || value > max) return std::nullopt;
  return value;
}

}  // namespace sonivex::suite
