// A row's plot as its JSON Lines line carries it: not the SVG picture but
// what the picture is drawn from (the pixel columns of each channel's
// per-segment MLD, the shaded spans, the threshold and the verdict), so that
// a line stays small and every plot the suite publishes, in a run or in a
// merge of shards, is drawn by the suite itself: no markup of a line is ever
// copied into a page or an attachment.
//
//   {"x_max": SECONDS, "verdict": V, "overall_mld": F, "mld_max": F|null,
//    "mapped": BOOL, "ignored": BOOL, "shade": [X0, X1, ...],
//    "channels": [{"first": K, "widths": [W, ...], "max": [F|null, ...],
//                  "max_segment": K|null, "max_value": F}, ...],
//    "bands": {"scale_top": F,
//              "channels": [{"max_segment": K|null, "ref_at_max": [F, ...],
//                            "cut_at_max": [F, ...], "map": LEVELS}, ...]}}
//
// V is "differ", "accepted_by_mld_max", "accepted_by_no_fail" or
// "bit_exact"; each column covers `widths[i]` segments from where the one
// before ended and shows `max[i]`. Numbers are written so that they read
// back exactly: the picture drawn from the line is the one drawn from the
// comparison.
//
// "bands", present when the plot has the band view (sonivex/
// band_view_data.h), which narrows the time axis: per channel the profile
// at the maximum segment (40 values each, both lists empty when the
// maximum is null) and the map, LEVELS a string of one character per cell,
// column after column of the curve's columns above, 40 per column lowest
// band first, each level 0..63 written as the base64 digit of that value
// ("A" is 0, "/" is 63). Without the member the plot is drawn without the
// view, as for lines of earlier versions.
#ifndef SONIVEX_SUITE_PLOT_DATA_H_
#define SONIVEX_SUITE_PLOT_DATA_H_

#include <string>
#include <string_view>

#include "sonivex/mld_plot.h"
#include "sonivex/status.h"
#include "json_reader.h"

namespace sonivex::suite {

/// The plot member of `input` drawn from `series` (one JSON object, one line).
std::string plot_data_json(const MldPlotInput& input, const MldPlotSeries& series);

/// The SVG picture of a plot member read back, naming the files as given.
/// A member that is not of the form above is a reported error.
Result<std::string> render_plot_data(const JsonNode& plot, std::string_view ref_name,
                                     std::string_view cut_name);

}  // namespace sonivex::suite

#endif  // SONIVEX_SUITE_PLOT_DATA_H_
