// The suite as JUnit XML, the form CI servers (GitLab, Jenkins, GitHub
// Actions' reporters) read: <testsuites> with one <testsuite> of one
// <testcase> per row; each testcase carries <properties> (mld, mld_max when
// the row has a threshold, verdict), a <failure> for files that differ or an
// <error> for a pair that could not be compared, and in <system-out> what
// sonivex-cli prints for the pair, followed by [[ATTACHMENT|path]] naming
// the row's plot when --html writes one.
#ifndef SONIVEX_SUITE_JUNIT_REPORT_H_
#define SONIVEX_SUITE_JUNIT_REPORT_H_

#include <optional>
#include <string>
#include <vector>

#include "row_record.h"
#include "run_end.h"
#include "summary.h"

namespace sonivex::suite {

/// The document. `html_dir` is the --html folder as given, if any; the
/// plots are named by their path below it.
std::string render_junit(const std::vector<RowRecord>& records, const Totals& totals,
                         const std::optional<std::string>& html_dir, const RunEnd& run);

/// The path of a row's plot in the --html folder `html_dir` as given.
std::string plot_path(const std::string& html_dir, const RowRecord& record);

}  // namespace sonivex::suite

#endif  // SONIVEX_SUITE_JUNIT_REPORT_H_
