// The suite as one self-contained HTML page (index.html of the --html
// folder): headed by the suite's name, its run id, start time and tool
// version; the totals with the wall time beside the sum of row times; and a
// table of the rows (id, verdict, overall MLD, threshold, channel of the
// maximum, seconds) that sorts by any column and filters by id text and
// verdict with inline script, without a server or any network. The column
// heads are buttons (reachable by keyboard); the first click on MLD or
// seconds sorts the largest first, and a row that could not be compared
// sorts as the worst MLD; "#sort=MLD" in the address opens the page so
// sorted. A narrow screen shows id, verdict and MLD only. An id links to the
// row's SVG plot beside the page when it has one; each row unfolds what
// sonivex-cli prints for the pair, a failed row the files at fault and its
// message. A failing row with excerpts unfolds to an A/B player above its
// report: the reference's and the cut's excerpt beside the page (<audio
// preload="none">, nothing plays by itself) and a button that switches
// between them at the same place, playing on if the side left was playing.
#ifndef SONIVEX_SUITE_HTML_REPORT_H_
#define SONIVEX_SUITE_HTML_REPORT_H_

#include <string>
#include <vector>

#include "row_record.h"
#include "run_end.h"
#include "summary.h"

namespace sonivex::suite {

std::string render_html(const std::vector<RowRecord>& records, const Totals& totals,
                        const RunEnd& run);

}  // namespace sonivex::suite

#endif  // SONIVEX_SUITE_HTML_REPORT_H_
