// The suite as one self-contained HTML page (index.html of the --html
// folder): the totals and a table of the rows (id, verdict, overall MLD,
// threshold, channel of the maximum, seconds) that sorts by any column and
// filters by id text and verdict with inline script, without a server or any
// network. An id links to the row's SVG plot beside the page when it has
// one; each row unfolds what sonivex-cli prints for the pair.
#ifndef SONIVEX_SUITE_HTML_REPORT_H_
#define SONIVEX_SUITE_HTML_REPORT_H_

#include <string>
#include <vector>

#include "suite/src/row_record.h"
#include "suite/src/run_end.h"
#include "suite/src/summary.h"

namespace sonivex::suite {

std::string render_html(const std::vector<RowRecord>& records, const Totals& totals,
                        const RunEnd& run);

}  // namespace sonivex::suite

#endif  // SONIVEX_SUITE_HTML_REPORT_H_
