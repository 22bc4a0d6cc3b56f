// The per-segment MLD as an SVG picture (--plot): one panel per channel,
// stacked, MLD over time in seconds, the threshold, the cut file's ignored
// regions shaded, skipped segments as gaps, each channel's maximum marked.
// Self-contained (no scripts, fonts or links), readable for ten minutes of
// audio in sixteen channels: each pixel column shows the largest value of
// the segments it covers, so no peak is lost.
//
// With the comparison's band figures (CompareOptions::band_figures) every
// panel also gets a band view: under its curve a time x band map of the
// per-band differences |ref - cut| (each pixel column the largest of its
// segments, as the curve has them), the frequency axis in Hz, on one colour
// scale for all channels with its legend; beside the map the 40-band
// loudness profile of both sides at the channel's maximum segment. The time
// axis is then narrower, to make room for the profile. A plot without band
// figures is drawn as before.
#ifndef SONIVEX_MLD_PLOT_H_
#define SONIVEX_MLD_PLOT_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sonivex/band_view_data.h"
#include "sonivex/compare.h"
#include "sonivex/comparison_detail.h"
#include "sonivex/export.h"
#include "sonivex/loudness.h"
#include "sonivex/segment_mld_list.h"
#include "sonivex/segment_observer.h"

namespace sonivex {

/// Each channel's per-segment MLD reduced to what the plot draws: the
/// segments that share a pixel column with the largest drawable (finite)
/// value among them, and the first segment with the largest drawable value.
/// Built segment by segment in order, it takes memory for the pixel columns
/// only, however long the files are.
class SONIVEX_EXPORT MldPlotSeries {
 public:
  /// The segments that share one pixel column; no value when none of them
  /// has a drawable one.
  struct Column {
    uint64_t first = 0;
    uint64_t end = 0;
    std::optional<float> max;
  };
  struct Channel {
    std::vector<Column> columns;
    std::optional<uint64_t> max_segment;  // the first with the largest drawable value
    float max_value = 0;
  };

  /// For up to `segments` segments per channel; the x axis reaches the end
  /// of the last segment and at least `cut_unscaled_seconds`. `with_bands`:
  /// the plot gets the band view, on a narrower time axis.
  MldPlotSeries(uint64_t segments, size_t channels, double cut_unscaled_seconds,
                bool with_bands = false);

  /// Segment k of one channel; k = 0, 1, ... in order for each channel.
  void add(size_t channel, uint64_t k, std::optional<float> mld);
  /// Segment k of every channel, in channel order.
  void add(uint64_t k, std::span<const std::optional<float>> mld);

  /// A series as x_max(), channels() and with_bands() of another one gave
  /// it, e.g. read back from where it was saved; null when the columns do
  /// not follow one another (each begins where the one before ended, none
  /// is empty) or x_max is not a positive finite number.
  static std::optional<MldPlotSeries> restore(double x_max, std::vector<Channel> channels,
                                              bool with_bands = false);

  /// Seconds at the right edge of the x axis.
  double x_max() const { return x_max_; }
  /// The plot has the band view.
  bool with_bands() const { return with_bands_; }
  /// The width of the time axis in pixels.
  double plot_width() const { return plot_width_; }
  const std::vector<Channel>& channels() const { return channels_; }

 private:
  MldPlotSeries() = default;

  double x_max_ = 0;
  bool with_bands_ = false;
  double plot_width_ = 0;
  double px_per_segment_ = 0;
  std::vector<Channel> channels_;
  std::vector<int64_t> pixel_;  // each channel's last column's pixel
};

/// The unscaled length of the cut file in seconds: before time scaling when
/// a mapping time-scales it.
SONIVEX_EXPORT double cut_unscaled_seconds(const TsmMapping* cut_mapping, uint64_t cut_len, uint32_t sample_rate);

/// The cut file's ignored regions as the plot shades them: spans of x
/// pixels, merged where they meet within a pixel.
struct PlotShading {
  std::vector<std::pair<double, double>> spans;  // x0, x1
  bool mapped = false;       // drawn through a time-scaling mapping
  bool any_region = false;   // the cut file has ignored regions
};

/// The outcome of the comparison, as the exit status decides it.
enum class PlotVerdict { kBitExact, kDiffer, kAcceptedByMldMax, kAcceptedByNoFail };

struct MldPlotInput {
  std::string_view ref_name;  // as typed on the command line
  std::string_view cut_name;
  /// One list per channel: entry k is the MLD of the 2 ms segment k of
  /// unscaled time, absent when the segment was skipped. Not read when
  /// `series` is given.
  std::vector<std::reference_wrapper<const SegmentMldList>> segment_mld;
  /// The lists already reduced to pixel columns, built with
  /// cut_unscaled_seconds() of the fields below; may be null.
  const MldPlotSeries* series = nullptr;
  /// The cut side's ignored regions, in samples of the cut file.
  std::span<const SampleRange> ignored_cut;
  uint64_t cut_len = 0;  // samples per channel of the cut file
  uint32_t sample_rate = kLoudnessSampleRate;
  /// The cut side's mapping when a trace time-scales it, else null. Its file
  /// time is then not the unscaled time of the x axis: the ignored regions
  /// are drawn through it, where they fall on the x axis.
  const TsmMapping* cut_mapping = nullptr;
  /// The shading already made (see plot_shading), for a plot drawn again
  /// from saved data; when set, the three fields above are not read.
  const PlotShading* shading = nullptr;
  std::optional<float> mld_max;
  /// The comparison's band figures, for the band view; null without. With
  /// `series`, drawn when the series was made with_bands.
  const BandFigures* bands = nullptr;
  /// The band view already reduced to the series' columns (see
  /// band_view_data), for a plot drawn again from saved data; when set,
  /// `bands` is not read. Drawn when `series` was made with_bands and the
  /// data fit it (a level for every band and column of each channel).
  const BandViewData* band_view = nullptr;
  /// How the run ends, named in the title with the overall MLD.
  PlotVerdict verdict = PlotVerdict::kDiffer;
  float overall_mld = 0;
};

/// The SVG document, ending with a newline.
SONIVEX_EXPORT std::string render_mld_plot(const MldPlotInput& input);

/// The shading of `input`'s ignored regions on the x axis of `series` (its
/// width and the seconds it reaches).
SONIVEX_EXPORT PlotShading plot_shading(const MldPlotInput& input, const MldPlotSeries& series);

/// The input of render_comparison_plot (its `segment_mld` refers to the
/// comparison's lists).
SONIVEX_EXPORT MldPlotInput comparison_plot_input(const CompareOptions& options, const Comparison& comparison,
                                   const MldPlotSeries* series = nullptr);

/// The plot of a finished comparison (one that ran the loudness model), as
/// sonivex-cli draws it for --plot; from its kept lists unless `series` is
/// given.
SONIVEX_EXPORT std::string render_comparison_plot(const CompareOptions& options, const Comparison& comparison,
                                   const MldPlotSeries* series = nullptr);

/// Builds the plot's series as the comparison tells its segments.
class SONIVEX_EXPORT MldPlotSeriesBuilder : public SegmentObserver {
 public:
  /// `with_bands`: the comparison has band figures (CompareOptions::
  /// band_figures), and the plot gets the band view.
  explicit MldPlotSeriesBuilder(bool with_bands = false) : with_bands_(with_bands) {}
  void begin(uint64_t segments, uint16_t channels, const ComparisonDetail& detail) override;
  void segment(uint64_t k, std::span<const std::optional<float>> mld) override;
  /// Null until begin().
  const MldPlotSeries* series() const { return series_ ? &*series_ : nullptr; }

 private:
  bool with_bands_;
  std::optional<MldPlotSeries> series_;
};

}  // namespace sonivex

#endif  // SONIVEX_MLD_PLOT_H_
