// The band figures of a comparison read in blocks: each channel's bands at
// its maximum segment add up, in band order, to that segment's MLD bit for
// bit; every segment's per-band differences told to an observer add up to the
// MLD it is told; the means are those differences' means; nothing else of
// the outcome changes, and nothing is computed or told without asking.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "lib/reference/compare_whole_files.h"
#include "lib/src/compare_paths.h"
#include "sonivex/band_figures.h"
#include "sonivex/json_report.h"
#include "sonivex/loudness.h"

namespace sonivex {
namespace {

// Paths join the compile-time SONIVEX_FIXTURES_DIR literal with a subfolder, so e2e fixtures and
// traces sit under one root.
std::string fixture(const std::string& name) {
  return std::string(SONIVEX_FIXTURES_DIR "/e2e/") + name;
}
std::string trace(const std::string& name) {
  return std::string(SONIVEX_FIXTURES_DIR "/traces/") + name;
}

// Adds up what it is told, per channel: the sum of each segment's per-band
// differences in band order, checked against the MLD told for the segment.
class BandRecorder : public SegmentObserver {
 public:
  // Called per comparison with the channel count; it resets and sizes every per-channel container,
  // so later indexing by channel c is in range and one recorder can be reused.
  void begin(uint64_t, uint16_t channels, const ComparisonDetail&) override {
    sums.assign(channels, std::vector<double>(kLoudnessBands, 0.0));
    told_segments.assign(channels, 0);
    totals.assign(channels, {});
    last.assign(channels, std::nullopt);
  }
  // Each call must carry kLoudnessBands values; ASSERT_EQ returns from this function on a
  // mismatch, so nothing is recorded for that segment.
  void segment_bands(uint64_t k, uint16_t c, std::span<const float> diff) override {
    ASSERT_EQ(diff.size(), kLoudnessBands);
    EXPECT_TRUE(!last[c] || *last[c] < k) << "in segment order per channel";
    last[c] = k;
    // Summed in float and in band order, so the total can be compared bit for bit with the told
    // MLD; the double sums serve the mean check instead.
    float total = 0.0f;
    for (size_t b = 0; b < diff.size(); ++b) {
      total += diff[b];
      sums[c][b] += static_cast<double>(diff[b]);
    }
    totals[c][k] = total;
    ++told_segments[c];
  }
  // Runs only while asked is true. For each channel, an MLD value must be present exactly when
  // band differences were told for segment k, and a non-NaN value must equal the float total bit
  // for bit; NaN values are left unchecked.
  void segment(uint64_t k, std::span<const std::optional<float>> mld) override {
    for (size_t c = 0; c < mld.size() && asked; ++c) {
      const auto told = totals[c].find(k);
      EXPECT_EQ(mld[c].has_value(), told != totals[c].end()) << "segment " << k;
      if (mld[c] && told != totals[c].end() && !std::isnan(*mld[c])) {
        EXPECT_EQ(std::bit_cast<uint32_t>(*mld[c]), std::bit_cast<uint32_t>(told->second))
            << "segment " << k << " channel " << c;
      }
    }
  }
  std::vector<std::vector<double>> sums;
  std::vector<uint64_t> told_segments;
  std::vector<std::map<uint64_t, float>> totals;
  std::vector<std::optional<uint64_t>> last;
  bool asked = true;  // band differences expected
};

struct Case {
  std::string name;
  CompareOptions options;
};

// Each case sends a different input through the comparison: the example pair alone and with three
// jobs, the stereo, zero_right and cut_longer pairs, a TSM trace with and without ignore_scaled, a
// cut JBM trace, and identical files evaluated though bit exact.
std::vector<Case> cases() {
  const auto files = [](const std::string& ref, const std::string& cut) {
    CompareOptions options;
    options.ref_wav = ref;
    options.cut_wav = cut;
    return options;
  };
  CompareOptions example = files(std::string(SONIVEX_EXAMPLES_DIR "/ref.wav"),
                                 std::string(SONIVEX_EXAMPLES_DIR "/cut.wav"));
  CompareOptions example_jobs = example;
  example_jobs.jobs = 3;
  CompareOptions tsm = files(fixture("tsm_ref.wav"), fixture("tsm_cut.wav"));
  tsm.tsm_trace = trace("tsm_trace.txt");
  CompareOptions tsm_skipping = tsm;
  tsm_skipping.ignore_scaled = true;
  CompareOptions jbm = files(fixture("jbm_ref.wav"), fixture("jbm_cut.wav"));
  jbm.cut_jbm_trace = trace("cut_jbm_trace.txt");
  CompareOptions bit_exact = files(fixture("stereo_ref.wav"), fixture("stereo_ref.wav"));
  bit_exact.evaluate_bit_exact = true;
  return {{"example", example},
          {"example_three_jobs", example_jobs},
          {"stereo", files(fixture("stereo_ref.wav"), fixture("stereo_cut.wav"))},
          {"zero_right", files(fixture("zero_right_ref.wav"), fixture("zero_right_cut.wav"))},
          {"cut_longer", files(fixture("tone_ref.wav"), fixture("tone_longer.wav"))},
          {"tsm_trace", tsm},
          {"tsm_trace_ignore_scaled", tsm_skipping},
          {"cut_jbm_trace", jbm},
          {"bit_exact_evaluated", bit_exact}};
}

// Compares floats by bit pattern, so EXPECT_EQ fails on any difference, including -0.0 against
// +0.0.
uint32_t bits(float value) { return std::bit_cast<uint32_t>(value); }

void expect_figures_add_up(const Comparison& comparison, const BandRecorder& told,
                           const std::string& name) {
  ASSERT_TRUE(comparison.bands.has_value()) << name;
  const BandFigures& figures = *comparison.bands;
  ASSERT_EQ(figures.centre_hz.size(), kLoudnessBands);
  EXPECT_EQ(figures.centre_hz.front(), 50.0f);
  EXPECT_NEAR(figures.centre_hz.back(), 18000.0f, 0.1f);
  ASSERT_EQ(figures.channels.size(), comparison.segment_mld.size()) << name;
  for (size_t c = 0; c < figures.channels.size(); ++c) {
    const ChannelBandFigures& ch = figures.channels[c];
    const SegmentMldList& list = comparison.segment_mld[c];
    ASSERT_TRUE(ch.max_segment.has_value()) << name << " channel " << c;
    ASSERT_EQ(ch.ref_at_max.size(), kLoudnessBands);
    ASSERT_EQ(ch.cut_at_max.size(), kLoudnessBands);
    ASSERT_EQ(ch.diff_at_max.size(), kLoudnessBands);
    ASSERT_EQ(ch.mean_diff.size(), kLoudnessBands);
    // A float sum in band order, matching the way the maximum's MLD is compared bit for bit below.
    float total = 0.0f;
    for (size_t b = 0; b < kLoudnessBands; ++b) {
      EXPECT_EQ(bits(ch.diff_at_max[b]), bits(std::fabs(ch.ref_at_max[b] - ch.cut_at_max[b])));
      total += ch.diff_at_max[b];
    }
    // The segment holding the maximum, and its MLD from the bands.
    const std::optional<float> at_max = list[*ch.max_segment];
    ASSERT_TRUE(at_max.has_value()) << name;
    EXPECT_EQ(bits(total), bits(*at_max)) << name << " channel " << c;
    // The report's MLD summary is only dereferenced for files that are not bit exact.
    if (!comparison.report.bit_exact) {
      const MldSummary& mld = *comparison.report.channels[c].mld;
      EXPECT_EQ(bits(total), bits(mld.max)) << name << " channel " << c;
      // The maximum's segment is the first one holding it: every earlier evaluated segment must be
      // strictly below, so an earlier tie fails.
      for (uint64_t k = 0; k < *ch.max_segment; ++k) {
        const std::optional<float> earlier = list[k];
        if (earlier) {
          EXPECT_LT(*earlier, mld.max) << name << ": an earlier segment holds it";
        }
      }
      // Only with plain lengths is the cut range's start checked as the segment times
      // kLoudnessFrameSamples; other length kinds skip this check.
      if (std::holds_alternative<PlainLengths>(comparison.report.lengths)) {
        EXPECT_EQ(mld.max_range_cut.start, *ch.max_segment * kLoudnessFrameSamples) << name;
      }
    }
    // The means are the told differences' means.
    const uint64_t evaluated = told.told_segments[c];
    ASSERT_GT(evaluated, 0u);
    float mean_total = 0.0f;
    for (size_t b = 0; b < kLoudnessBands; ++b) {
      EXPECT_EQ(bits(ch.mean_diff[b]),
                bits(static_cast<float>(told.sums[c][b] / static_cast<double>(evaluated))))
          << name << " band " << b;
      mean_total += ch.mean_diff[b];
    }
    // The per-band means should add up to about the average MLD. The tolerance scales with avg:
    // 2.5 allows 0.0025, 0.2 allows 0.001; bit-exact cases compare against 0.
    const float avg = comparison.report.bit_exact ? 0.0f : comparison.report.channels[c].mld->avg;
    EXPECT_NEAR(mean_total, avg, 1e-3f * std::max(1.0f, avg)) << name << " channel " << c;
  }
}

TEST(BandFiguresTest, BandsAddUpToTheMldOfEverySegmentAndOfTheMaximum) {
  for (const Case& c : cases()) {
    // In blocks, channel by channel (in groups of one) or all at once, and
    // whole: the same figures.
    std::string first_document;
    // Group 1 runs channels one at a time, kChannelsPerGroup runs them in groups, and 0 selects
    // compare_whole_files; all three must give the same JSON document.
    for (const uint16_t group : {uint16_t{1}, kChannelsPerGroup, uint16_t{0}}) {
      CompareOptions options = c.options;
      options.band_figures = true;
      BandRecorder told;
      options.segment_observer = &told;
      const Result<Comparison> result = group == 0 ? compare_whole_files(options)
                                                   : compare_files_in_blocks(options, 97, group);
      ASSERT_TRUE(result.ok()) << c.name << ": " << result.status().message();
      expect_figures_add_up(*result, told, c.name);
      const std::string document = *json_document(options, result);
      if (first_document.empty()) first_document = document;
      EXPECT_EQ(document, first_document) << c.name << ", groups of " << group;
    }
  }
}

TEST(BandFiguresTest, AskingForThemChangesNothingElseAndNotAskingComputesNone) {
  for (const Case& c : cases()) {
    BandRecorder told;
    // With band figures not requested, segment() skips its checks, and segment_bands must never be
    // called, which told_segments confirms below.
    told.asked = false;
    CompareOptions plain = c.options;
    plain.segment_observer = &told;
    const Result<Comparison> without = compare_files(plain);
    CompareOptions asking = c.options;
    asking.band_figures = true;
    const Result<Comparison> with = compare_files(asking);
    ASSERT_TRUE(without.ok() && with.ok()) << c.name;
    EXPECT_FALSE(without->bands.has_value()) << c.name;
    // Zero for every channel the recorder was told about; if begin was never called, the vector is
    // empty and nothing is checked.
    for (const uint64_t segments : told.told_segments) EXPECT_EQ(segments, 0u) << c.name;
    EXPECT_TRUE(with->bands.has_value()) << c.name;
    // The document of the run asking for them, less its band fields, is the
    // other run's.
    Comparison stripped = *with;
    stripped.bands.reset();
    EXPECT_EQ(*json_document(asking, Result<Comparison>(std::move(stripped))),
              *json_document(plain, without))
        << c.name;
  }
}

// Identical files without evaluate_bit_exact: asking for band figures alone yields none.
TEST(BandFiguresTest, BitExactFilesWithoutTheLoudnessModelHaveNone) {
  CompareOptions options;
  options.ref_wav = options.cut_wav = fixture("stereo_ref.wav");
  options.band_figures = true;
  const Result<Comparison> result = compare_files(options);
  ASSERT_TRUE(result.ok());
  EXPECT_FALSE(result->bands.has_value());
}

TEST(BandFiguresTest, CentreFrequenciesRiseFrom50HzTo18kHz) {
  const std::span<const float> hz = band_centre_frequencies();
  ASSERT_EQ(hz.size(), kLoudnessBands);
  for (size_t b = 1; b < hz.size(); ++b) EXPECT_GT(hz[b], hz[b - 1]);
  EXPECT_EQ(hz[0], 50.0f);
  // The last centre frequency is the float 18000.02f, not 18000; frequency_label still prints it
  // as 18 kHz.
  EXPECT_EQ(hz[39], 18000.02f);
}

}  // namespace
}  // namespace sonivex
