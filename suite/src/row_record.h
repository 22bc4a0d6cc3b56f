// One row of a suite as it travels: run once, written as one JSON Lines line
// (the row's JSON document, the one sonivex-cli --json writes, with the
// row's `id`, its `seconds` and a `suite` member in front), and read back
// from that line for every other output. A run and a merge of shards both
// make their outputs from these lines, so that they make the same outputs.
//
// The line:
//   {"id": ID, "seconds": S, "suite": {"run_id": RUN, "manifest_sha256": D,
//    "row": R, "rows": M, "threshold": T, "max_channel": C,
//    "options": OPTIONS, "inputs": {"ref": FILE, "cut": FILE, <traces>},
//    "fault": FAULT, "text_report": TEXT, "plot": PLOT,
//    "excerpts": EXCERPTS}, <document>}
// RUN is the run's id and D the digest of its manifest (see run_identity.h
// and manifest_digest); R is the row's 1-based position in the manifest of
// M rows; T the MLD threshold or null; C the channel holding the overall
// MLD or null; OPTIONS the row's comparison settings; <traces> the
// "ref_jbm_trace", "cut_jbm_trace" and "tsm_trace" the row names, each a
// FILE too; FILE {"path": P,
// "sha256": H}, H the SHA-256 of the file's bytes as the comparison read
// them, null when it could not be read to its end; FAULT, for a row that
// could not be compared, {"side": "ref"|"cut"|"pair", "paths": [P, ...]}
// (one file's fault, or files that do not fit each other), null otherwise;
// TEXT what sonivex-cli
// prints for the pair (its report, "Error: ..." for a reported error, the
// message of a fatal stop; empty for bit-exact files); PLOT what the plot of
// a pair that is not bit-exact is drawn from (plot_data.h), null otherwise;
// EXCERPTS what a failing pair's A/B player plays (excerpt_data.h), for rows
// run with RowContext::excerpts whose files differ, were not accepted and
// went through the loudness model; null otherwise.
// The document holds the per-segment lists only at --jsonl-detail full.
#ifndef SONIVEX_SUITE_ROW_RECORD_H_
#define SONIVEX_SUITE_ROW_RECORD_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "excerpt_data.h"
#include "manifest.h"
#include "sonivex/compare.h"
#include "sonivex/status.h"

namespace sonivex::suite {

enum class Verdict { kBitExact, kAccepted, kDiffer, kError, kFatal };

/// "bit_exact", "accepted", "differ", "error", "fatal".
std::string_view verdict_name(Verdict verdict);

/// What the row's outputs show of it.
struct RowRecord {
  uint64_t row = 0;   // 1-based position in the manifest
  uint64_t rows = 0;  // rows of the manifest
  std::string id;
  Verdict verdict = Verdict::kError;
  std::string accepted_by;  // "mld_max" or "no_fail" for accepted rows
  std::string overall_mld;  // as the JSON document writes it; empty for errors
  std::string threshold;    // the MLD threshold as written; empty without one
  std::optional<uint64_t> max_channel;
  double seconds = 0.0;
  int exit_status = 1;  // sonivex-cli's for the pair: 0, 1 or 101
  std::string message;  // the error of an "error" or "fatal" row
  std::string text_report;
  bool has_plot = false;
  /// Where a failing row's excerpts lie, when its line has them.
  std::optional<ExcerptPlace> excerpts;
  std::string run_id;
  std::string manifest_sha256;
  std::string ref_path;  // as the comparison named the files
  std::string cut_path;
  /// Of an "error" or "fatal" row: "ref" or "cut" for a fault of one input
  /// file, "pair" for files that do not fit each other; and the paths at
  /// fault (one; for "pair" the WAV files, ref first).
  std::string fault_side;
  std::vector<std::string> fault_paths;
};

/// What every line of one run shares.
struct RowContext {
  std::string run_id;
  std::string manifest_sha256;
  /// Each segment's MLD in the document too (--jsonl-detail full).
  bool segment_lists = false;
  /// A failing row's excerpts too (--html, --excerpts).
  bool excerpts = false;
};

/// A row read from its line.
struct RowLine {
  std::string line;  // the JSON Lines line, ending with a newline
  RowRecord record;
  std::string plot_svg;  // drawn from the line's plot data; empty without one
  std::string ref_excerpt_wav;  // made from the line's excerpts; empty without them
  std::string cut_excerpt_wav;
};

/// Runs the row's comparison and renders its line. Never fails: a row that
/// cannot be compared is a line with an error document.
std::string run_row(const SuiteRow& row, uint64_t position, uint64_t rows,
                    const RowContext& context);

/// The most rows a line may claim its manifest has, and the most seconds a
/// row may claim it took (a manifest of at most kMaxManifestBytes has far
/// fewer rows; a row of a billion seconds is no row of this program).
inline constexpr uint64_t kMaxSuiteRows = 1'000'000'000;
inline constexpr double kMaxRowSeconds = 1e9;

/// Reads a line written by run_row (with or without its newline). Every
/// number is checked for range before use: suite.rows from 1 to
/// kMaxSuiteRows, suite.row from 1 to suite.rows, seconds from 0 to
/// kMaxRowSeconds, verdict.exit_status from 0 to 255, suite.max_channel a
/// channel of a WAV file; the plot and the excerpts as their readers check
/// them (plot_data.h, excerpt_data.h).
Result<RowLine> read_row_line(std::string_view line);

}  // namespace sonivex::suite

#endif  // SONIVEX_SUITE_ROW_RECORD_H_
