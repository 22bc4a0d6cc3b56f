// The band figures through the C API: the same values as the library's
// Comparison, added up to the channel maximum, and nothing where there are
// none.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sonivex/compare.h"
#include "sonivex/sonivex.h"

namespace {

// The example pair, paths resolved at build time through `SONIVEX_EXAMPLES_DIR`.
const std::string kRef = SONIVEX_EXAMPLES_DIR "/ref.wav";
const std::string kCut = SONIVEX_EXAMPLES_DIR "/cut.wav";

// Uses default options and ignores the status, returning whatever handle the call made, failures
// included.
sonivex_comparison* compare(const std::string& ref, const std::string& cut) {
  sonivex_compare_options options;
  sonivex_compare_options_init(&options);
  options.ref_wav = ref.c_str();
  options.cut_wav = cut.c_str();
  sonivex_comparison* comparison = nullptr;
  sonivex_compare_files(&options, &comparison);
  return comparison;
}

// The C API's band figures must equal those of the library run on the same files with
// `band_figures` set.
TEST(CApiBandsTest, FiguresOfFilesThatDifferAsTheLibraryHasThem) {
  sonivex_comparison* comparison = compare(kRef, kCut);
  ASSERT_NE(comparison, nullptr);
  sonivex::CompareOptions options;
  options.ref_wav = kRef;
  options.cut_wav = kCut;
  options.band_figures = true;
  const sonivex::Comparison expected = *sonivex::compare_files(options);
  for (uint16_t c = 0; c < 2; ++c) {
    const sonivex::ChannelBandFigures& bands = expected.bands->channels[c];
    EXPECT_EQ(sonivex_comparison_max_segment(comparison, c),
              static_cast<int64_t>(*bands.max_segment));
    // Each C figure selector paired with the library vector it must reproduce.
    const std::vector<std::pair<sonivex_band_figure, const std::vector<float>*>> figures = {
        {SONIVEX_BAND_CENTRE_HZ, &expected.bands->centre_hz},
        {SONIVEX_BAND_REF_AT_MAX, &bands.ref_at_max},
        {SONIVEX_BAND_CUT_AT_MAX, &bands.cut_at_max},
        {SONIVEX_BAND_DIFF_AT_MAX, &bands.diff_at_max},
        {SONIVEX_BAND_MEAN_DIFF, &bands.mean_diff}};
    for (const auto& [figure, values] : figures) {
      // A capacity of 50 with slots prefilled with -1; the call must still report exactly 40
      // values.
      std::vector<float> got(50, -1.0f);
      ASSERT_EQ(sonivex_comparison_bands(comparison, c, figure, got.data(), got.size()), 40u);
      got.resize(40);
      EXPECT_EQ(got, *values) << "figure " << figure;
    }
    float diff[40];
    ASSERT_EQ(sonivex_comparison_bands(comparison, c, SONIVEX_BAND_DIFF_AT_MAX, diff, 40), 40u);
    float total = 0.0f;
    for (const float d : diff) total += d;
    // The per-band differences at the maximum segment add up exactly (float equality) to the
    // channel's maximum MLD.
    EXPECT_EQ(total, expected.report.channels[c].mld->max);
    // A smaller buffer takes what fits.
    EXPECT_EQ(sonivex_comparison_bands(comparison, c, SONIVEX_BAND_MEAN_DIFF, diff, 3), 3u);
  }
  // Channel 2 does not exist in a stereo comparison: -1 for the segment and 0 values.
  EXPECT_EQ(sonivex_comparison_max_segment(comparison, 2), -1);
  EXPECT_EQ(sonivex_comparison_bands(comparison, 2, SONIVEX_BAND_CENTRE_HZ, nullptr, 0), 0u);
  sonivex_comparison_free(comparison);
}

// Identical files and a missing file both give no figures, and a null handle gives -1.
TEST(CApiBandsTest, NoneForBitExactFilesOrAFailure) {
  sonivex_comparison* same = compare(kRef, kRef);
  float values[40];
  EXPECT_EQ(sonivex_comparison_max_segment(same, 0), -1);
  EXPECT_EQ(sonivex_comparison_bands(same, 0, SONIVEX_BAND_CENTRE_HZ, values, 40), 0u);
  sonivex_comparison_free(same);
  sonivex_comparison* failed = compare(kRef, "no such file.wav");
  EXPECT_EQ(sonivex_comparison_max_segment(failed, 0), -1);
  EXPECT_EQ(sonivex_comparison_bands(failed, 0, SONIVEX_BAND_DIFF_AT_MAX, values, 40), 0u);
  sonivex_comparison_free(failed);
  EXPECT_EQ(sonivex_comparison_max_segment(nullptr, 0), -1);
}

}  // namespace
