// The per-segment MLD as an SVG picture (--plot): one panel per channel,
// stacked, MLD over time in seconds, the threshold, the cut file's ignored
// regions shaded, skipped segments as gaps, each channel's maximum marked.
// Self-contained (no scripts, fonts or links), readable for ten minutes of
// audio in sixteen channels: each pixel column shows the largest value of
// the segments it covers, so no peak is lost.
#ifndef SONIVEX_CLI_MLD_PLOT_H_
#define SONIVEX_CLI_MLD_PLOT_H_

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lib/src/tsm/mapping.h"
#include "sonivex/compare.h"
#include "sonivex/loudness.h"

namespace sonivex {

/// The outcome of the comparison, as the exit status decides it.
enum class PlotVerdict { kBitExact, kDiffer, kAcceptedByMldMax, kAcceptedByNoFail };

struct MldPlotInput {
  std::string_view ref_name;  // as typed on the command line
  std::string_view cut_name;
  /// One list per channel: entry k is the MLD of the 2 ms segment k of
  /// unscaled time, absent when the segment was skipped.
  std::vector<std::span<const std::optional<float>>> segment_mld;
  /// The cut side's ignored regions, in samples of the cut file.
  std::span<const SampleRange> ignored_cut;
  uint64_t cut_len = 0;  // samples per channel of the cut file
  uint32_t sample_rate = kLoudnessSampleRate;
  /// The cut side's mapping when a trace time-scales it, else null. Its file
  /// time is then not the unscaled time of the x axis: the ignored regions
  /// are drawn through it, where they fall on the x axis.
  const TsmMapping* cut_mapping = nullptr;
  std::optional<float> mld_max;
  /// How the run ends, named in the title with the overall MLD.
  PlotVerdict verdict = PlotVerdict::kDiffer;
  float overall_mld = 0;
};

/// The SVG document, ending with a newline.
std::string render_mld_plot(const MldPlotInput& input);

/// The plot of a finished comparison (one that ran the loudness model), as
/// sonivex-cli draws it for --plot.
std::string render_comparison_plot(const CompareOptions& options, const Comparison& comparison);

}  // namespace sonivex

#endif  // SONIVEX_CLI_MLD_PLOT_H_
