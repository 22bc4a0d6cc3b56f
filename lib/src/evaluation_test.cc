/*
 * Tests build_channel_diffs and segment_data: splitting interleaved files into channel pairs,
 * per-channel loudness and segment MLD, progress order, and how scaled segments and trailing tails
 * land in each side's ignored regions. Silent signals make every segment's MLD 0, so those cases
 * check counts, ranges and channel order. Real fixture pairs are then evaluated with one job and
 * with four, and the results must match bit for bit.
 */
#include "lib/src/channel_pairs.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "lib/src/tsm/jbm_trace.h"
#include "lib/src/wav_diff.h"

namespace sonivex {
namespace {

// Silent signals only: their loudness is zero in every band at any playback
// level, so these tests do not depend on the loudness model's values.

using Ranges = std::vector<SampleRange>;
using SegmentMld = std::vector<std::optional<float>>;

// Interleaved: sample k of channel c sits at k × channels + c.
WavData silence(uint16_t channels, uint64_t samples_per_channel) {
  WavData wav;
  wav.sample_rate = 48000;
  wav.channels = channels;
  wav.samples.assign(samples_per_channel * channels, 0.0f);
  return wav;
}

Config stereo_config(bool ignore_scaled) {
  Config config;
  config.channels = 2;
  config.ignore_scaled = ignore_scaled;
  return config;
}

TEST(ChannelPairsTest, BuildsAndEvaluatesEveryChannelInOrder) {
  WavData ref = silence(2, 200);
  // A negative zero is still silence but keeps its sign bit, so it shows which channel pair
  // interleaved sample 1 lands in without changing any loudness.
  ref.samples[1] = -0.0f;  // channel 1, sample 0
  const WavData cut = silence(2, 200);
  RangeTracker ignored_ref;
  RangeTracker ignored_cut;
  // A region the set-up already ignored must come back unchanged.
  ignored_cut.add(150, 200);

  const std::vector<ChannelDiff> diffs =
      build_channel_diffs(split_wav(ref), split_wav(cut), nullptr, nullptr, stereo_config(false),
                          ignored_ref, ignored_cut);
  ASSERT_EQ(diffs.size(), 2u);
  EXPECT_TRUE(std::signbit(diffs[1].ref_channel.samples[0]));
  EXPECT_FALSE(std::signbit(diffs[0].ref_channel.samples[0]));
  for (const ChannelDiff& diff : diffs) {
    EXPECT_EQ(diff.ref_channel.samples.size(), 200u);
    // Three loudness frames for 200 samples; segment_data below reports a hop of 96.
    EXPECT_EQ(diff.ref_channel.loudness.frames, 3u);
    EXPECT_EQ(diff.cut_channel.loudness.frames, 3u);
    EXPECT_EQ(diff.mld.segment_mld, (SegmentMld{0.0f, 0.0f, 0.0f}));
  }
  EXPECT_TRUE(ignored_ref.ranges().empty());
  EXPECT_EQ(ignored_cut.ranges(), (Ranges{{150, 200}}));

  // One entry per channel, in the same order, repackaging each channel's segment MLD and both
  // loudness matrices.
  const std::vector<SegmentData> segments = segment_data(diffs);
  ASSERT_EQ(segments.size(), 2u);
  EXPECT_EQ(segments[1].segment_mld, diffs[1].mld.segment_mld);
  EXPECT_EQ(segments[1].ref_loudness.data, diffs[1].ref_channel.loudness.data);
  EXPECT_EQ(segments[1].cut_loudness.frames, 3u);
  EXPECT_EQ(segments[1].cut_loudness.hop, 96u);
}

TEST(ChannelPairsTest, ProgressIsToldBeforeEachSideOfEachChannel) {
  const WavData ref = silence(2, 200);
  const WavData cut = silence(2, 200);
  RangeTracker ignored_ref;
  RangeTracker ignored_cut;
  std::vector<std::string> steps;
  // The expected list fixes both count and order: each channel's ref before its cut, and channel 0
  // before channel 1.
  const LoudnessProgress progress = [&steps](const LoudnessStep& step) {
    steps.push_back(std::to_string(step.channel) + "/" + std::to_string(step.channels) +
                    (step.side == LoudnessSide::kRef ? " ref" : " cut"));
  };
  build_channel_diffs(split_wav(ref), split_wav(cut), nullptr, nullptr, stereo_config(false),
                      ignored_ref, ignored_cut, progress);
  EXPECT_EQ(steps, (std::vector<std::string>{"0/2 ref", "0/2 cut", "1/2 ref", "1/2 cut"}));
}

TEST(ChannelPairsTest, ChannelsOfASideAddToOneList) {
  const WavData ref = silence(2, 192);
  const WavData cut = silence(2, 288);
  // Matching the lengths (ref 192, cut 288), unscaled 0..96 plays unchanged and unscaled 96..192
  // is stretched to play as 96..288.
  const SharedTsmMapping cut_mapping =
      std::make_shared<const TsmMapping>(std::vector<TsmFrame>{{0, 96, 0, 96}, {96, 192, 96, 288}});
  RangeTracker ignored_ref;
  RangeTracker ignored_cut;

  const std::vector<ChannelDiff> diffs = build_channel_diffs(
      split_wav(ref), split_wav(cut), nullptr, cut_mapping, stereo_config(true), ignored_ref,
      ignored_cut);
  ASSERT_EQ(diffs.size(), 2u);
  for (const ChannelDiff& diff : diffs) {
    // With ignore_scaled the stretched segment gets no MLD, and both channels hold the caller's
    // mapping object itself rather than a copy.
    EXPECT_EQ(diff.mld.segment_mld, (SegmentMld{0.0f, std::nullopt}));
    EXPECT_EQ(diff.cut_channel.mapping.get(), cut_mapping.get());
  }
  // Both channels mark the same scaled segment, yet each list holds it once: ref 96..192 in
  // unscaled time, cut 96..288 in played time.
  EXPECT_EQ(ignored_ref.ranges(), (Ranges{{96, 192}}));
  EXPECT_EQ(ignored_cut.ranges(), (Ranges{{96, 288}}));
}

TEST(ChannelPairsTest, TailBeyondTheLastSegmentIsIgnored) {
  const WavData ref = silence(1, 300);
  const WavData cut = silence(1, 250);
  const SharedTsmMapping cut_mapping =
      std::make_shared<const TsmMapping>(std::vector<TsmFrame>{{0, 250, 0, 250}});
  Config config;
  RangeTracker ignored_ref;
  RangeTracker ignored_cut;

  const std::vector<ChannelDiff> diffs =
      build_channel_diffs(split_wav(ref), split_wav(cut), nullptr, cut_mapping, config,
                          ignored_ref, ignored_cut);
  ASSERT_EQ(diffs.size(), 1u);
  // Three 96-sample segments end at 288, so the ref's samples 288..300 lie past every segment and
  // are ignored, while all 250 of the cut's samples fall inside the segments.
  EXPECT_EQ(diffs[0].mld.segment_mld.size(), 3u);
  EXPECT_EQ(ignored_ref.ranges(), (Ranges{{288, 300}}));
  EXPECT_TRUE(ignored_cut.ranges().empty());
}

// Real speech, evaluated once on one thread and once on four: every matrix,
// MLD result and ignored region must be the same to the bit.
struct RealPair {
  std::string ref_wav;
  std::string cut_wav;
  std::string ref_trace;  // JBM traces; empty: none
  std::string cut_trace;
  bool ignore_scaled = false;
};

// SONIVEX_FIXTURES_DIR is a string literal macro, joined to "/" at compile time.
std::string fixture(const std::string& name) {
  return std::string(SONIVEX_FIXTURES_DIR "/") + name;
}

SharedTsmMapping jbm_mapping(const std::string& trace, const WavData& wav) {
  // No trace means the side is not time-scaled and gets a null mapping.
  if (trace.empty()) return nullptr;
  auto mapping =
      jbm_trace_to_mapping(read_jbm_trace(fixture(trace)), wav.sample_rate, 20, wav.len());
  // std::get throws if the conversion gave anything but a mapping, which fails the test.
  return std::make_shared<const TsmMapping>(std::get<TsmMapping>(std::move(mapping)));
}

struct Evaluated {
  std::vector<ChannelDiff> diffs;
  RangeTracker ignored_ref;
  RangeTracker ignored_cut;
  std::vector<std::string> steps;
};

// WavDiff::create sets up both files and the initial ignored regions. build_channel_diffs then
// evaluates every channel pair on `jobs` threads, adding to copies of those regions and recording
// each progress step.
Evaluated evaluate_pair(const RealPair& pair, uint32_t jobs) {
  const WavData ref = WavData::read(fixture(pair.ref_wav));
  const WavData cut = WavData::read(fixture(pair.cut_wav));
  const SharedTsmMapping ref_mapping = jbm_mapping(pair.ref_trace, ref);
  const SharedTsmMapping cut_mapping = jbm_mapping(pair.cut_trace, cut);
  Result<WavDiff> created =
      WavDiff::create(ref, cut, ref_mapping, cut_mapping, 20, 92, pair.ignore_scaled);
  EXPECT_TRUE(created.ok());
  const WavDiff& diff = created.value();
  Evaluated result;
  result.ignored_ref = diff.ignored_ref();
  result.ignored_cut = diff.ignored_cut();
  const LoudnessProgress progress = [&result](const LoudnessStep& step) {
    result.steps.push_back(std::to_string(step.channel) + "/" + std::to_string(step.channels) +
                           (step.side == LoudnessSide::kRef ? " ref" : " cut"));
  };
  result.diffs = build_channel_diffs(split_wav(diff.ref_wav()), split_wav(diff.cut_wav()),
                                     ref_mapping, cut_mapping, diff.config(), result.ignored_ref,
                                     result.ignored_cut, progress, jobs);
  return result;
}

void expect_same_matrix(const LoudnessMatrix& a, const LoudnessMatrix& b) {
  EXPECT_EQ(a.bands, b.bands);
  EXPECT_EQ(a.frames, b.frames);
  EXPECT_EQ(a.hop, b.hop);
  // Bit patterns, so that a NaN or a signed zero counts too.
  ASSERT_EQ(a.data.size(), b.data.size());
  // This runs only after the ASSERT has proved the sizes equal, so memcmp never reads past either
  // buffer.
  EXPECT_EQ(std::memcmp(a.data.data(), b.data.data(), a.data.size() * sizeof(float)), 0);
}

TEST(ChannelPairsTest, SameResultsOnOneAndOnFourThreads) {
  // The cases are no trace, a cut-only JBM trace with and without ignore_scaled, and traces on
  // both sides.
  const RealPair pairs[] = {
      {"e2e/stereo_ref.wav", "e2e/stereo_cut.wav", "", "", false},
      {"e2e/jbm_ref.wav", "e2e/jbm_cut.wav", "", "traces/cut_jbm_trace.txt", false},
      {"e2e/jbm_ref.wav", "e2e/jbm_cut.wav", "", "traces/cut_jbm_trace.txt", true},
      {"e2e/jbm_ref.wav", "e2e/jbm_cut.wav", "traces/ref_jbm_trace.txt",
       "traces/cut_jbm_trace.txt", true},
  };
  for (const RealPair& pair : pairs) {
    SCOPED_TRACE(pair.ref_wav + " " + pair.cut_trace + (pair.ignore_scaled ? " ignore" : ""));
    const Evaluated one = evaluate_pair(pair, 1);
    // Each run reads and sets up the files afresh, so the job count is the only difference between
    // them.
    const Evaluated four = evaluate_pair(pair, 4);
    ASSERT_EQ(one.diffs.size(), four.diffs.size());
    for (size_t i = 0; i < one.diffs.size(); ++i) {
      const ChannelDiff& a = one.diffs[i];
      const ChannelDiff& b = four.diffs[i];
      expect_same_matrix(a.ref_channel.loudness, b.ref_channel.loudness);
      expect_same_matrix(a.cut_channel.loudness, b.cut_channel.loudness);
      // Two empty matrices would match trivially.
      EXPECT_GT(a.ref_channel.loudness.frames, 0u);
      EXPECT_EQ(a.mld.segment_mld, b.mld.segment_mld);
      // Bit patterns, so a NaN on both runs counts as equal where == would not.
      EXPECT_EQ(std::bit_cast<uint32_t>(a.mld.max), std::bit_cast<uint32_t>(b.mld.max));
      EXPECT_EQ(std::bit_cast<uint32_t>(a.mld.avg), std::bit_cast<uint32_t>(b.mld.avg));
      EXPECT_EQ(a.mld.max_range_ref, b.mld.max_range_ref);
      EXPECT_EQ(a.mld.max_range_cut, b.mld.max_range_cut);
      EXPECT_EQ(a.mld.louder, b.mld.louder);
      EXPECT_EQ(a.mld.quieter, b.mld.quieter);
    }
    EXPECT_EQ(one.ignored_ref.ranges(), four.ignored_ref.ranges());
    EXPECT_EQ(one.ignored_cut.ranges(), four.ignored_cut.ranges());
    // Progress names the same steps in the same order.
    EXPECT_EQ(one.steps, four.steps);
    // Two steps per channel pair, one per side, whatever the job count.
    EXPECT_EQ(one.steps.size(), one.diffs.size() * 2);
  }
}

TEST(ChannelPairsTest, IgnoredRegionsOfTheRealJbmPairAreFound) {
  // Guards the comparison above against comparing two empty lists.
  const Evaluated four = evaluate_pair(
      {"e2e/jbm_ref.wav", "e2e/jbm_cut.wav", "", "traces/cut_jbm_trace.txt", true}, 4);
  EXPECT_FALSE(four.ignored_cut.ranges().empty());
}

}  // namespace
}  // namespace sonivex
