#include "lib/src/comparison_texts.h"

#include <cstdint>
#include <optional>
#include <vector>

// The renderers still live with the program; the library compiles them in
// (lib/CMakeLists.txt) until they have public headers of their own.
#include "cli/src/ctest_measurement.h"
#include "cli/src/mld_plot.h"
#include "cli/src/per_segment_table.h"
#include "cli/src/text_report.h"
#include "lib/src/comparison_detail.h"

namespace sonivex {

std::string comparison_text_report(const CompareOptions& options, const Comparison& comparison) {
  if (comparison.report.bit_exact) return {};
  return render_text_report(comparison.report, options.ref_wav, options.cut_wav);
}

std::string comparison_per_segment_table(const Comparison& comparison) {
  const ComparisonDetail& detail = *comparison.detail;
  const ScaledSide ref{detail.ref_mapping.get(), detail.ref_sample_rate};
  const ScaledSide cut{detail.cut_mapping.get(), detail.cut_sample_rate};
  const size_t channels = comparison.report.channels.size();
  std::string table = render_per_segment_header(channels, ref, cut);
  if (!comparison.loudness_evaluated || comparison.segment_mld.empty()) return table;
  const size_t segments = comparison.segment_mld.front().size();
  std::vector<std::optional<float>> row(comparison.segment_mld.size());
  for (size_t k = 0; k < segments; ++k) {
    for (size_t c = 0; c < row.size(); ++c) row[c] = comparison.segment_mld[c][k];
    table += render_per_segment_row(static_cast<uint32_t>(k), row, ref, cut);
  }
  return table;
}

std::string comparison_ctest_measurement(const Comparison& comparison) {
  if (comparison.report.bit_exact) return ctest_measurement_bit_exact();
  return ctest_measurement(comparison.overall_mld);
}

std::optional<std::string> comparison_plot_svg(const CompareOptions& options,
                                               const Comparison& comparison) {
  if (!comparison.loudness_evaluated) return std::nullopt;
  return render_comparison_plot(options, comparison);
}

}  // namespace sonivex
