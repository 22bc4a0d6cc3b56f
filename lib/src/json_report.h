// The whole diagnosis of one run as a JSON document (--json): files, lengths,
// ignored regions, configuration, per-channel statistics and MLD results,
// the per-segment MLD values and the verdict. The README's section "JSON
// report" describes every field.
#ifndef SONIVEX_LIB_JSON_REPORT_H_
#define SONIVEX_LIB_JSON_REPORT_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lib/src/json_writer.h"
#include "sonivex/band_figures.h"
#include "sonivex/json_layout.h"
#include "sonivex/report.h"
#include "sonivex/segment_mld_list.h"
#include "sonivex/status.h"

namespace sonivex {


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
  std::vector<std::reference_wrapper<const SegmentMldList>> segment_mld;
  /// Where in frequency the difference lies, when asked for; null otherwise.
  const BandFigures* bands = nullptr;
  JsonVerdict verdict;
  JsonLayout layout = JsonLayout::kIndented;
};

/// The diagnosis document, ending with a newline.
Result<std::string> render_json_report(const JsonReportInput& input);

/// The same document handed to `sink` in pieces while it is written: the
/// per-segment lists of long files make it large.
Status render_json_report(const JsonReportInput& input, const JsonWriter::Sink& sink);

/// The input file a failure is about: its side ("ref" or "cut"), its kind
/// ("wav", "jbm_trace", "tsm_trace") and its path as given.
struct JsonFault {
  std::string_view side;
  std::string_view file;
  std::string_view path;
};

/// The document of a run that ended with a failure: files, the message,
/// the file at fault when the failure is one input file's (`fault`, may be
/// null), and the verdict `result` ("error" for a reported error, exit
/// status 1; "fatal" for a fatal stop, exit status 101).
Result<std::string> render_json_failure(std::string_view ref_name, std::string_view cut_name,
                                        std::string_view message, std::string_view result,
                                        int exit_status,
                                        JsonLayout layout = JsonLayout::kIndented,
                                        const JsonFault* fault = nullptr);

}  // namespace sonivex

#endif  // SONIVEX_LIB_JSON_REPORT_H_
