// The band view's data: the level of a difference on the colour scale, and
// the band map reduced to the curve's pixel columns, so that a plot drawn
// from saved levels is the plot drawn from the comparison.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "sonivex/band_view_data.h"
#include "sonivex/loudness.h"
#include "sonivex/mld_plot.h"

namespace sonivex {
namespace {

TEST(BandViewDataTest, LevelIsTheRoundedSquareRootOfTheShareOfTheScale) {
  struct Case {
    float d;
    double top;
    int level;
  };
  const Case cases[] = {
      {0.0f, 2.0, 0},
      {-1.0f, 2.0, 0},
      {std::numeric_limits<float>::quiet_NaN(), 2.0, 0},
      {std::numeric_limits<float>::infinity(), 2.0, 0},
      {1e-12f, 2.0, 1},   // any difference is told from none
      {2.0f, 2.0, 63},
      {3.0f, 2.0, 63},    // clamped
      {0.5f, 2.0, 32},    // 63 * sqrt(1/4) = 31.5, half up
      {0.125f, 2.0, 16},  // 63 / 4 = 15.75
      {1.0f, 2.0, 45},    // 63 / sqrt(2) = 44.55
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.d);
    EXPECT_EQ(band_level(c.d, c.top), c.level);
  }
}

// Segments 0..9 on pixel columns of 2 segments each; the band map has no
// column where no segment was evaluated (segments 4, 5) and one that starts
// late in its pixel (segment 7 of 6..7).
TEST(BandViewDataTest, MapColumnsGoToTheCurveColumnsTheirSegmentsLieIn) {
  std::vector<MldPlotSeries::Channel> channels(1);
  for (uint64_t k = 0; k < 10; k += 2) channels[0].columns.push_back({k, k + 2, 1.0f});
  const std::optional<MldPlotSeries> series = MldPlotSeries::restore(0.02, channels, true);
  ASSERT_TRUE(series.has_value());
  BandFigures bands;
  ChannelBandFigures& channel = bands.channels.emplace_back();
  channel.max_segment = 7;
  channel.ref_at_max.assign(kLoudnessBands, 1.0f);
  channel.cut_at_max.assign(kLoudnessBands, 2.0f);
  const auto column = [](uint64_t first, uint64_t end, float value) {
    return BandMapColumn{first, end, std::vector<float>(kLoudnessBands, value)};
  };
  channel.map = {column(0, 2, 0.5f), column(2, 4, 0.0f), column(7, 8, 1.8f), column(8, 10, 0.125f)};
  channel.map[0].max[39] = 0.0f;

  const BandViewData data = band_view_data(bands, *series);
  EXPECT_EQ(data.scale_top, 2.0);  // the nice step at or above 1.8
  ASSERT_EQ(data.channels.size(), 1u);
  const std::vector<uint8_t>& levels = data.channels[0].levels;
  ASSERT_EQ(levels.size(), 5 * kLoudnessBands);
  const auto level = [&](size_t column, size_t band) { return levels[column * kLoudnessBands + band]; };
  EXPECT_EQ(level(0, 0), 32);
  EXPECT_EQ(level(0, 39), 0);
  EXPECT_EQ(level(1, 0), 0);
  EXPECT_EQ(level(2, 0), 0);  // no evaluated segment: white
  EXPECT_EQ(level(3, 0), 60);
  EXPECT_EQ(level(4, 0), 16);
  EXPECT_EQ(data.channels[0].max_segment, 7u);
  EXPECT_TRUE(band_view_fits(data, *series));

  BandViewData short_map = data;
  short_map.channels[0].levels.pop_back();
  BandViewData too_high = data;
  too_high.channels[0].levels[3] = 64;
  BandViewData no_scale = data;
  no_scale.scale_top = std::numeric_limits<double>::infinity();
  for (const BandViewData& unfit : {short_map, too_high, no_scale, BandViewData{}}) {
    EXPECT_FALSE(band_view_fits(unfit, *series));
  }
}

}  // namespace
}  // namespace sonivex
