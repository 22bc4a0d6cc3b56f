// The band view of the MLD plot (see mld_plot.h): for each channel, under
// its MLD curve, a time x band map of the per-band differences |ref - cut|
// (the pixel columns of the comparison's band figures), the frequency axis
// in Hz and one colour scale for all channels; beside the map the 40-band
// loudness profile of both sides at the channel's maximum segment, its rows
// level with the map's. Drawn from the view's data (band_view_data.h) as SVG
// pieces into the plot's document; the map is one embedded PNG image per
// channel, so that ten minutes of 40 bands stay a small file.
#ifndef SONIVEX_LIB_BAND_VIEW_H_
#define SONIVEX_LIB_BAND_VIEW_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "sonivex/band_view_data.h"
#include "sonivex/mld_plot.h"

namespace sonivex {

/// Between the curve's panel and the map under it.
inline constexpr double kBandMapGap = 8;
/// Between the map and the profile beside it.
inline constexpr double kProfileGap = 48;
/// Added to the plot's header for the colour scale's legend.
inline constexpr double kBandLegendHeight = 30;

class BandView {
 public:
  /// The view of `data` for a plot of `channels` channels.
  BandView(const BandViewData& data, size_t channels);


  /// What the view adds under each channel's curve panel.
  double extra_height() const { return kBandMapGap + map_height_; }

  /// The colour scale's legend, one line at baseline `y` from `x`.
  void legend(std::string& out, double x, double y) const;

  /// The map of `channel` from `top`, [left, left + width) in x, each
  /// of the curve's `columns` where `x_of_segment` puts its segments.
  void map(std::string& out, size_t channel, const std::vector<MldPlotSeries::Column>& columns,
           double top, double left, double width,
           const std::function<double(uint64_t)>& x_of_segment) const;

  /// The profile of `channel` beside the map: rows level with the map's
  /// from `top`, [left, right) in x.
  void profile(std::string& out, size_t channel, double top, double left, double right) const;

 private:
  const BandViewData& data_;
  double map_height_ = 0;
};

}  // namespace sonivex

#endif  // SONIVEX_LIB_BAND_VIEW_H_
