// The pixel columns of the MLD plot's time axis: which column each 2 ms
// segment falls in. The plot draws each column's largest value, so that no
// peak is lost however long the files are; the band view's map is reduced
// to the same columns while the comparison runs.
#ifndef SONIVEX_LIB_PLOT_COLUMNS_H_
#define SONIVEX_LIB_PLOT_COLUMNS_H_

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "lib/src/tsm/mapping.h"

namespace sonivex {

/// The unscaled length of the cut file in seconds: before time scaling when
/// a mapping time-scales it.
inline double unscaled_seconds(const TsmMapping* cut_mapping, uint64_t cut_len,
                               uint32_t sample_rate) {
  const uint64_t unscaled_len = cut_mapping ? cut_mapping->len_pre_tsm() : cut_len;
  return static_cast<double>(unscaled_len) / static_cast<double>(sample_rate);
}

/// The width of the plot's time axis in pixels: the whole width, or what
/// is left beside the band profile when the band view is drawn.
inline constexpr double kPlotTimeAxisWidth = 1100;
inline constexpr double kBandViewTimeAxisWidth = 850;
/// Milliseconds of unscaled time per segment.
inline constexpr uint64_t kPlotSegmentMs = 2;

class PixelColumns {
 public:
  /// For up to `segments` segments; the axis reaches the end of the last
  /// segment and at least `cut_unscaled_seconds`.
  PixelColumns(uint64_t segments, double cut_unscaled_seconds, double width) {
    x_max_ = std::max(static_cast<double>(segments * kPlotSegmentMs) / 1000.0,
                      cut_unscaled_seconds);
    if (!(x_max_ > 0)) x_max_ = kPlotSegmentMs / 1000.0;
    px_per_segment_ = width * (kPlotSegmentMs / 1000.0) / x_max_;
  }

  /// Seconds at the right edge of the axis.
  double x_max() const { return x_max_; }
  double px_per_segment() const { return px_per_segment_; }
  /// The pixel column of segment k.
  int64_t pixel(uint64_t k) const { return pixel(k, px_per_segment_); }
  static int64_t pixel(uint64_t k, double px_per_segment) {
    return static_cast<int64_t>(std::floor(static_cast<double>(k) * px_per_segment));
  }

 private:
  double x_max_ = 0;
  double px_per_segment_ = 0;
};

}  // namespace sonivex

#endif  // SONIVEX_LIB_PLOT_COLUMNS_H_
