/*
 * Writes and reads the end record of a JSON Lines file. run_end_line builds the record by
 * appending each member in a fixed order. read_run_end parses a line back and requires every
 * string and count member, a shard text that parse_shard accepts, and a finite, non-negative
 * wall_seconds. is_run_end_line tests only the opening bytes, which makes it a cheap way to pick
 * the lines to hand to read_run_end.
 */
#include "run_end.h"

#include <cmath>
#include <cstdlib>

#include "sonivex_support/markup_escape.h"
#include "json_reader.h"
#include "summary.h"

namespace sonivex::suite {

namespace {

// is_run_end_line matches this byte for byte, so a record written with other spacing after the
// colon is not taken for an end record.
constexpr std::string_view kEndStart = "{\"end\": ";

bool read_string(const JsonNode& end, const char* name, std::string& out) {
  const JsonNode* node = end.find(name);
  if (node == nullptr || node->type != JsonNode::Type::kString) return false;
  out = node->text;
  return true;
}

bool read_count(const JsonNode& end, const char* name, uint64_t& out) {
  const JsonNode* node = end.find(name);
  if (node == nullptr || node->type != JsonNode::Type::kNumber) return false;
  const std::string& text = node->text;
  // Only plain digits are accepted, at most 18 of them, so no sign, fraction or exponent;
  // 999999999999999999 is below 2^64, so strtoull cannot overflow here.
  if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  out = std::strtoull(text.c_str(), nullptr, 10);
  return true;
}

}  // namespace

bool is_run_end_line(std::string_view line) { return line.starts_with(kEndStart); }

std::string run_end_line(const RunEnd& end) {
  // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on a literal
  // plus a string.
  std::string line(kEndStart);
  const auto member = [&line](std::string_view name, const std::string& json) {
    // No comma goes before the first member, because right after the opening brace the last
    // character is '{'.
    line += line.back() == '{' ? "\"" : ", \"";
    line += name;
    line += "\": ";
    line += json;
  };
  line += '{';
  member("run_id", json_string(end.run_id));
  member("manifest_sha256", json_string(end.manifest_sha256));
  member("shard", json_string(std::to_string(end.shard.index) + "/" +
                              std::to_string(end.shard.count)));
  member("rows", std::to_string(end.rows));
  member("lines", std::to_string(end.lines));
  member("started", json_string(end.started));
  member("finished", json_string(end.finished));
  member("wall_seconds", seconds_text(end.wall_seconds));
  member("tool", json_string("sonivex-suite"));
  member("version", json_string(end.version));
  member("suite_name", json_string(end.suite_name));
  // Closes both the inner object and the outer one that kEndStart opened.
  line += "}}\n";
  return line;
}

Result<RunEnd> read_run_end(std::string_view line) {
  // Only one trailing newline is dropped, so a line from run_end_line reads back as written.
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  Result<JsonNode> parsed = parse_json_value(line);
  if (!parsed.ok()) return parsed.status();
  const JsonNode* end = parsed->find("end");
  RunEnd out;
  std::string shard;
  // Looked up before the check, so a missing or non-numeric wall_seconds fails with the same
  // message as any other missing member.
  const JsonNode* wall = end != nullptr ? end->find("wall_seconds") : nullptr;
  if (end == nullptr || !read_string(*end, "run_id", out.run_id) ||
      !read_string(*end, "manifest_sha256", out.manifest_sha256) ||
      !read_string(*end, "shard", shard) || !read_count(*end, "rows", out.rows) ||
      !read_count(*end, "lines", out.lines) || !read_string(*end, "started", out.started) ||
      !read_string(*end, "finished", out.finished) || !read_string(*end, "version", out.version) ||
      !read_string(*end, "suite_name", out.suite_name) || wall == nullptr ||
      wall->type != JsonNode::Type::kNumber) {
    return Status::reported_error("not an end record of sonivex-suite");
  }
  const std::optional<Shard> parsed_shard = parse_shard(shard);
  out.wall_seconds = std::strtod(wall->text.c_str(), nullptr);
  // A shard text that parse_shard rejects, or a wall time that is NaN, infinite or negative, gets
  // the same refusal.
  if (!parsed_shard || !std::isfinite(out.wall_seconds) || out.wall_seconds < 0) {
    return Status::reported_error("not an end record of sonivex-suite");
  }
  out.shard = *parsed_shard;
  return out;
}

}  // namespace sonivex::suite
