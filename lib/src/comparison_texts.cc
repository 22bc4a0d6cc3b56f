/*
 * Turns a finished Comparison and its options into the text outputs: the text report, the
 * per-segment table, the ctest measurement and the SVG plot. Bit-exact comparisons get an empty
 * report and a bit-exact measurement, and a comparison without loudness evaluation gets a table of
 * just its header and no plot.
 */
#include "lib/src/comparison_texts.h"

#include <cstdint>
#include <optional>
#include <vector>

#include "lib/src/check.h"
#include "sonivex/comparison_detail.h"
#include "sonivex/ctest_measurement.h"
#include "sonivex/mld_plot.h"
#include "sonivex/per_segment_table.h"
#include "sonivex/text_report.h"

namespace sonivex {

Result<std::string> comparison_text_report(const CompareOptions& options,
                                           const Comparison& comparison) {
  if (comparison.report.bit_exact) return std::string();
  return render_text_report(comparison.report, options.ref_wav, options.cut_wav);
}

Result<std::string> comparison_per_segment_table(const Comparison& comparison) {
  const ComparisonDetail& detail = *comparison.detail;
  const size_t channels = comparison.report.channels.size();
  std::string table = render_per_segment_header(channels, detail);
  if (!comparison.loudness_evaluated || comparison.segment_mld.empty()) return table;
  // The row count comes from the first channel's list, and row k gathers segment k from every
  // channel.
  const size_t segments = comparison.segment_mld.front().size();
  std::vector<std::optional<float>> row(comparison.segment_mld.size());
  for (size_t k = 0; k < segments; ++k) {
    for (size_t c = 0; c < row.size(); ++c) row[c] = comparison.segment_mld[c][k];
    SONIVEX_ASSIGN_OR_RETURN(const std::string line, render_per_segment_row(k, row, detail));
    table += line;
  }
  return table;
}

std::string comparison_ctest_measurement(const Comparison& comparison) {
  if (comparison.report.bit_exact) return ctest_measurement_bit_exact();
  // overall_mld is set only for files that differ, so bit-exact files take their own measurement.
  return ctest_measurement(comparison.overall_mld);
}

std::optional<std::string> comparison_plot_svg(const CompareOptions& options,
                                               const Comparison& comparison) {
  if (!comparison.loudness_evaluated) return std::nullopt;
  return render_comparison_plot(options, comparison);
}

}  // namespace sonivex
