// The whole diagnosis of one run as a JSON document (--json): files, lengths,
// ignored regions, configuration, per-channel statistics and MLD results,
// the per-segment MLD values and the verdict. The README's section "JSON
// report" describes every field.
#ifndef SONIVEX_CLI_JSON_REPORT_H_
#define SONIVEX_CLI_JSON_REPORT_H_

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lib/src/report.h"

namespace sonivex {

using SegmentMldList = std::span<const std::optional<float>>;

/// How the run ends, as the JSON states it.
struct JsonVerdict {
  /// "mld_max" or "no_fail" for files that differ but pass; empty otherwise.
  std::string accepted_by;
  int exit_status = 0;
};

struct JsonReportInput {
  std::string_view ref_name;  // as typed on the command line
  std::string_view cut_name;
  uint32_t frame_size_ms = 0;
  std::optional<float> mld_max;
  /// A full report of files that differ, or the report of bit-exact files
  /// (`bit_exact` true, channels without fields).
  const Report* report = nullptr;
  /// One list per channel when the channel pairs were evaluated; empty when
  /// they were not (bit-exact files without --per-segment or --plot).
  std::vector<SegmentMldList> segment_mld;
  JsonVerdict verdict;
};

/// The diagnosis document, ending with a newline.
std::string render_json_report(const JsonReportInput& input);

/// The document of a run that ended with a reported error ("Error: ..." on
/// standard output, exit status 1): files, the error message and the verdict.
std::string render_json_error(std::string_view ref_name, std::string_view cut_name,
                              std::string_view message);

}  // namespace sonivex

#endif  // SONIVEX_CLI_JSON_REPORT_H_
