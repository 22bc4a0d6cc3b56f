// The band view of an MLD plot (see mld_plot.h) reduced to what it draws:
// the top of its colour scale, and per channel the map as one colour level
// per band and pixel column of the channel's curve, with the 40-band
// profile of both sides at the channel's maximum segment. The plot is drawn
// from these data alone, so that a plot drawn again from saved data (the
// suite's JSON Lines lines) is the plot drawn from the comparison, to the
// byte.
//
// A map cell's level: 0 for no difference (white), else
//   floor(63 * sqrt(d / scale_top) + 0.5) clamped to 1..63,
// d the largest difference |ref - cut| of the column's segments in that band;
// the cell's colour is the colour scale's at level / 63. scale_top is 1, 2
// or 5 times a power of ten, the smallest at least the largest d of every
// channel's map.
#ifndef SONIVEX_BAND_VIEW_DATA_H_
#define SONIVEX_BAND_VIEW_DATA_H_

#include <cstdint>
#include <optional>
#include <vector>

#include "sonivex/band_figures.h"
#include "sonivex/export.h"

namespace sonivex {

class MldPlotSeries;

struct BandViewData {
  /// Levels 0 .. kTopLevel.
  static constexpr uint8_t kTopLevel = 63;

  struct Channel {
    /// The segment the profile is taken at (ChannelBandFigures::max_segment);
    /// absent when no segment of the channel was evaluated, the profile
    /// lists then empty.
    std::optional<uint64_t> max_segment;
    std::vector<float> ref_at_max;  // one value per band
    std::vector<float> cut_at_max;
    /// One level per band and pixel column of the channel's curve (the
    /// series' columns), column after column, lowest band first.
    std::vector<uint8_t> levels;
  };

  double scale_top = 1;  // the difference at the top of the colour scale
  std::vector<Channel> channels;
};

/// The level of a difference `d` on a colour scale reaching `scale_top`.
SONIVEX_EXPORT uint8_t band_level(float d, double scale_top);

/// The band view of `bands` on the pixel columns of `series` (one built for
/// the same comparison, with_bands): each band map column of a channel goes
/// to the curve column its first segment lies in. Channels beyond the
/// series' are left out.
SONIVEX_EXPORT BandViewData band_view_data(const BandFigures& bands, const MldPlotSeries& series);

/// `data` fits a plot of `series` (one made with_bands): a channel for each
/// of the series', each with a level of at most kTopLevel for every band
/// and column, the profile's two lists of a value per band when there is a
/// maximum segment (empty otherwise), and a positive finite scale_top. The
/// plot draws the band view only from data that fit.
SONIVEX_EXPORT bool band_view_fits(const BandViewData& data, const MldPlotSeries& series);

}  // namespace sonivex

#endif  // SONIVEX_BAND_VIEW_DATA_H_
