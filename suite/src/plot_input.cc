#include "suite/src/plot_input.h"

#include <variant>

#include "cli/src/mld_plot.h"
#include "lib/src/comparison_detail.h"

namespace sonivex::suite {

// The plot renderer's input, filled as sonivex-cli fills it for --plot; kept
// in this one function so that it follows the renderer's input as it grows.
std::string render_row_plot(const CompareOptions& options, const Comparison& comparison) {
  MldPlotInput plot;
  plot.ref_name = options.ref_wav;
  plot.cut_name = options.cut_wav;
  for (const auto& list : comparison.segment_mld) plot.segment_mld.emplace_back(list);
  plot.ignored_cut = comparison.report.ignored_cut;
  plot.cut_len = std::visit([](const auto& l) { return l.cut; }, comparison.report.lengths);
  plot.sample_rate = comparison.detail->cut_sample_rate;
  plot.cut_time_scaled = comparison.detail->cut_mapping != nullptr;
  plot.mld_max = options.mld_max;
  return render_mld_plot(plot);
}

}  // namespace sonivex::suite
