// Collects the band figures (sonivex/band_figures.h) as an evaluation walks
// its segments: for each channel the bands of the segment holding its
// maximum and each band's running sum of absolute differences. Takes 40
// values per channel and figure however long the files are, and tells a
// segment observer each segment's per-band differences.
#ifndef SONIVEX_LIB_BAND_COLLECTOR_H_
#define SONIVEX_LIB_BAND_COLLECTOR_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "lib/src/plot_columns.h"
#include "sonivex/band_figures.h"
#include "sonivex/segment_observer.h"

namespace sonivex {

class BandCollector {
 public:
  /// For `channels` channels of `bands` bands; `observer` (may be null) is
  /// told each segment's differences as they come. With `keep_diffs` every
  /// segment's differences are kept to be told later (kept_diffs()): for an
  /// evaluation that tells its segments only once all are known.
  BandCollector(uint16_t channels, size_t bands, SegmentObserver* observer,
                bool keep_diffs = false);

  /// The band map's columns: `segments` segments of the cut's unscaled
  /// length `cut_unscaled_seconds` (see PixelColumns). Before the first
  /// add(); without it there is no map.
  void set_map_columns(uint64_t segments, double cut_unscaled_seconds);

  /// Where the evaluation puts segment k's band values of channel c before
  /// calling add(): `bands` values of each side.
  float* ref_values() { return ref_.data(); }
  float* cut_values() { return cut_.data(); }

  /// Segment k of channel c, evaluated, with the values put in place.
  /// `new_max`: the MLD evaluation found a new maximum of the channel here.
  void add(uint16_t c, uint64_t k, bool new_max);

  /// The figures after the last segment.
  BandFigures finish() const;

  /// With `keep_diffs`: the differences of channel c's n-th evaluated
  /// segment.
  std::span<const float> kept_diffs(uint16_t c, uint64_t n) const {
    return std::span<const float>(channels_[c].kept).subspan(n * bands_, bands_);
  }

 private:
  struct Channel {
    bool has_max = false;
    uint64_t max_segment = 0;
    std::vector<float> ref_at_max;
    std::vector<float> cut_at_max;
    std::vector<double> diff_sums;
    uint64_t evaluated = 0;
    std::vector<float> kept;
    std::vector<BandMapColumn> map;
    int64_t map_pixel = -1;  // the last map column's pixel
  };

  void add_to_map(Channel& channel, uint64_t k);

  size_t bands_;
  SegmentObserver* observer_;
  bool keep_diffs_;
  std::optional<PixelColumns> columns_;
  std::vector<float> ref_;
  std::vector<float> cut_;
  std::vector<float> diff_;
  std::vector<Channel> channels_;
};

}  // namespace sonivex

#endif  // SONIVEX_LIB_BAND_COLLECTOR_H_
