// The rows of a suite: read from a manifest (a tab-separated file whose first
// line names its columns) or paired from two folders of WAV files.
//
// Manifest columns: `id`, `ref`, `cut` (required); `mld_max`,
// `frame_size_ms`, `playback_level`, `ref_jbm_trace`, `cut_jbm_trace`,
// `tsm_trace`, `ignore_scaled` (0/1), `no_fail` (0/1) (optional; an empty
// cell takes the default). Values follow sonivex-cli's option grammar and
// combination rules. Relative paths are relative to the manifest's folder.
// Blank lines are skipped; a carriage return before the line feed is
// dropped; a UTF-8 byte order mark before the first line is skipped. A
// manifest holds at most kMaxManifestBytes, a line at most
// kMaxManifestLineBytes. An id is valid UTF-8 without control characters,
// so that every output writes each id as it is and two ids never alike.
#ifndef SONIVEX_SUITE_MANIFEST_H_
#define SONIVEX_SUITE_MANIFEST_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sonivex/compare.h"
#include "sonivex/status.h"

namespace sonivex::suite {

inline constexpr uint64_t kMaxManifestBytes = uint64_t{64} << 20;
inline constexpr size_t kMaxManifestLineBytes = size_t{64} << 10;

struct SuiteRow {
  std::string id;
  /// The comparison of the row, with sonivex-cli's semantics.
  CompareOptions options;
  /// Set when the row cannot be compared before anything is read (a file
  /// on one side only): the message of its error.
  std::optional<std::string> unpaired;
  /// For an unpaired row: the file that is not there.
  InputFile missing = InputFile::kRefWav;
};

/// The rows of the manifest `text` read from `manifest_path`; `defaults`
/// gives the values of empty cells. A fault is a reported error whose
/// message names the line: `<manifest_path>:<line>: <what>`.
Result<std::vector<SuiteRow>> parse_manifest(std::string_view text,
                                             const std::string& manifest_path,
                                             const CompareOptions& defaults);

/// Reads and parses the manifest file; `sha256`, when given, receives the
/// SHA-256 of the bytes read.
Result<std::vector<SuiteRow>> read_manifest(const std::string& manifest_path,
                                            const CompareOptions& defaults,
                                            std::string* sha256 = nullptr);

/// Pairs the `.wav` files (any letter case) below `ref_dir` and `cut_dir` by
/// their path relative to the folder, in byte order of that path, which is
/// the row's id. A file on one side only is an unpaired row. A folder that
/// cannot be listed is a reported error.
Result<std::vector<SuiteRow>> pair_directories(const std::string& ref_dir,
                                               const std::string& cut_dir,
                                               const CompareOptions& defaults);

}  // namespace sonivex::suite

#endif  // SONIVEX_SUITE_MANIFEST_H_
