// The command line of sonivex-suite:
//   sonivex-suite [OPTIONS] MANIFEST
//   sonivex-suite [OPTIONS] --ref-dir R --cut-dir C
//   sonivex-suite merge [--jsonl F] [--junit F] [--html D] [--suite-name N] SHARD.jsonl...
// Options take their value as the next argument or after "=".
#ifndef SONIVEX_SUITE_COMMAND_LINE_H_
#define SONIVEX_SUITE_COMMAND_LINE_H_

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace sonivex::suite {

/// Where the outputs go; each is optional.
struct OutputPaths {
  std::optional<std::string> jsonl;
  std::optional<std::string> junit;
  std::optional<std::string> html;  // a folder
};

/// Shard K of N (1 <= K <= N) takes the rows whose 1-based position p has
/// (p - 1) mod N == K - 1: rows K, K + N, K + 2N, ...
struct Shard {
  uint32_t index = 1;  // K
  uint32_t count = 1;  // N
  bool takes(uint64_t position) const { return (position - 1) % count == index - 1; }
};

/// What a JSON Lines line holds beyond the row's summary: `kSummary` the
/// plot's pixel columns, `kFull` also each segment's MLD per channel.
enum class JsonlDetail { kSummary, kFull };

struct RunCommand {
  std::optional<std::string> manifest;
  std::optional<std::string> ref_dir;
  std::optional<std::string> cut_dir;
  unsigned jobs = 0;  // 0: one per hardware thread
  Shard shard;
  std::optional<float> mld_max;  // the threshold of rows without their own
  OutputPaths outputs;
  std::optional<std::string> run_id;      // --run-id
  std::optional<std::string> suite_name;  // --suite-name
  JsonlDetail jsonl_detail = JsonlDetail::kSummary;
  /// Keep the excerpts of failing pairs in their lines (--excerpts), as
  /// --html does, so that a merge of the shards can give them a player.
  bool excerpts = false;
  /// Whether the rows keep excerpts: asked for, or for this run's page.
  bool keeps_excerpts() const { return excerpts || outputs.html.has_value(); }
};

struct MergeCommand {
  OutputPaths outputs;
  std::optional<std::string> suite_name;  // --suite-name
  std::vector<std::string> inputs;
};

struct HelpText {
  std::string text;
};

struct UsageFault {
  std::string message;  // without the program name
};

using Command = std::variant<RunCommand, MergeCommand, HelpText, UsageFault>;

/// The command of `args` (without the program name).
Command parse_command_line(std::span<const std::string> args);

/// "K/N" with 1 <= K <= N.
std::optional<Shard> parse_shard(std::string_view text);

}  // namespace sonivex::suite

#endif  // SONIVEX_SUITE_COMMAND_LINE_H_
