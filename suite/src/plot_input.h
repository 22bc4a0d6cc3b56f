// The SVG plot of one row's comparison, drawn by sonivex-cli's plot renderer
// from the same inputs as `sonivex-cli --plot`.
#ifndef SONIVEX_SUITE_PLOT_INPUT_H_
#define SONIVEX_SUITE_PLOT_INPUT_H_

#include <string>

#include "sonivex/compare.h"

namespace sonivex::suite {

/// The plot of a finished comparison (one that ran the loudness model).
std::string render_row_plot(const CompareOptions& options, const Comparison& comparison);

}  // namespace sonivex::suite

#endif  // SONIVEX_SUITE_PLOT_INPUT_H_
