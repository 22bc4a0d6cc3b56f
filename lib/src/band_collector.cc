/*
 * Gathers per-band figures while segments are evaluated. The caller writes one segment's band
 * values of both sides into ref_values() and cut_values(), then calls add(). add() forms absolute
 * differences, adds them to per-channel double sums, records the bands at the maximum, extends the
 * pixel-column map if set_map_columns ran first, and tells or keeps the differences. The ref_,
 * cut_ and diff_ buffers are shared by every channel, so values must be put in place right before
 * each add(). finish() turns the sums into means.
 */
#include "lib/src/band_collector.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "mld/peaq_band_table.h"

namespace sonivex {

namespace {

const std::vector<float>& centre_frequencies() {
  // Built once on first use from the MLD band table's centre frequencies; being a static local, it
  // outlives the spans handed out by band_centre_frequencies().
  static const std::vector<float> table = [] {
    std::vector<float> hz;
    for (const mld::BandSpec& band : mld::kBandTable) hz.push_back(band.fc);
    return hz;
  }();
  return table;
}

}  // namespace

std::span<const float> band_centre_frequencies() { return centre_frequencies(); }

BandCollector::BandCollector(uint16_t channels, size_t bands, SegmentObserver* observer,
                             bool keep_diffs)
    : bands_(bands),
      observer_(observer),
      keep_diffs_(keep_diffs),
      ref_(bands),
      cut_(bands),
      diff_(bands),
      channels_(channels) {
  for (Channel& channel : channels_) channel.diff_sums.assign(bands, 0.0);
}

void BandCollector::set_map_columns(uint64_t segments, double cut_unscaled_seconds) {
  columns_.emplace(segments, cut_unscaled_seconds, kBandViewTimeAxisWidth);
}

// Consecutive segments on the same pixel share one column. With segments 0 to 2 on pixel 0 and
// segment 3 on pixel 1, this gives columns [0,3) and [3,4), each keeping the per-band largest
// finite difference.
void BandCollector::add_to_map(Channel& channel, uint64_t k) {
  const int64_t pixel = columns_->pixel(k);
  if (channel.map.empty() || pixel != channel.map_pixel) {
    channel.map.push_back({k, k + 1, std::vector<float>(bands_, 0.0f)});
    channel.map_pixel = pixel;
  }
  BandMapColumn& column = channel.map.back();
  column.end = k + 1;
  for (size_t b = 0; b < bands_; ++b) {
    if (std::isfinite(diff_[b]) && diff_[b] > column.max[b]) column.max[b] = diff_[b];
  }
}

void BandCollector::add(uint16_t c, uint64_t k, bool new_max) {
  Channel& channel = channels_[c];
  for (size_t b = 0; b < bands_; ++b) {
    diff_[b] = std::fabs(ref_[b] - cut_[b]);
    channel.diff_sums[b] += static_cast<double>(diff_[b]);
  }
  ++channel.evaluated;
  // The maximum's place as the MLD evaluation keeps it: the first segment
  // with the largest value, or the first segment at all while none is above
  // zero.
  if (new_max || !channel.has_max) {
    channel.has_max = true;
    channel.max_segment = k;
    channel.ref_at_max = ref_;
    channel.cut_at_max = cut_;
  }
  if (columns_) add_to_map(channel, k);
  if (observer_) observer_->segment_bands(k, c, diff_);
  if (keep_diffs_) channel.kept.insert(channel.kept.end(), diff_.begin(), diff_.end());
}

BandFigures BandCollector::finish() const {
  BandFigures figures;
  const std::vector<float>& hz = centre_frequencies();
  // Truncated to min(bands_, table size), so a collector with fewer bands gets matching
  // frequencies.
  figures.centre_hz.assign(hz.begin(), hz.begin() + static_cast<std::ptrdiff_t>(
                                                        std::min(bands_, hz.size())));
  for (const Channel& channel : channels_) {
    ChannelBandFigures out;
    if (channel.has_max) {
      out.max_segment = channel.max_segment;
      out.ref_at_max = channel.ref_at_max;
      out.cut_at_max = channel.cut_at_max;
      for (size_t b = 0; b < bands_; ++b) {
        out.diff_at_max.push_back(std::fabs(channel.ref_at_max[b] - channel.cut_at_max[b]));
        // evaluated is nonzero here, since has_max and evaluated both change only in add(), so the
        // mean never divides by zero.
        out.mean_diff.push_back(
            static_cast<float>(channel.diff_sums[b] / static_cast<double>(channel.evaluated)));
      }
      out.map = channel.map;
    }
    figures.channels.push_back(std::move(out));
  }
  return figures;
}

}  // namespace sonivex
