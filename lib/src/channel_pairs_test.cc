/*
 * Tests build_channel_diffs on silent files, so the results do not depend on loudness values. The
 * cases cover channel splitting and order, per-segment MLD values, and the order of progress
 * calls. They also check how a time-scaling mapping on the tested side marks regions on both
 * sides, and the ignored tail past the last whole segment. segment_data is checked to copy each
 * pair's results.
 */
#include "src/channel_pairs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace sonivex {
namespace {

// Silent signals only: their loudness is zero in every band at any playback
// level, so these tests do not depend on the loudness model's values.

using Ranges = std::vector<SampleRange>;
using SegmentMld = std::vector<std::optional<float>>;

// Interleaved zeros, channels times samples_per_channel values long.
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
  // Negative zero compares equal to zero but keeps its sign bit. This marks which pair receives
  // channel 1's first sample without breaking the silence.
  ref.samples[1] = -0.0f;  // channel 1, sample 0
  const WavData cut = silence(2, 200);
  RangeTracker ignored_ref;
  RangeTracker ignored_cut;
  // A region placed in the list beforehand stays as it is, and silent unmapped channels add
  // nothing.
  ignored_cut.add(150, 200);

  const std::vector<ChannelDiff> diffs =
      build_channel_diffs(ref, cut, nullptr, nullptr, stereo_config(false), ignored_ref, ignored_cut);
  ASSERT_EQ(diffs.size(), 2u);
  EXPECT_TRUE(std::signbit(diffs[1].ref_channel.samples[0]));
  EXPECT_FALSE(std::signbit(diffs[0].ref_channel.samples[0]));
  for (const ChannelDiff& diff : diffs) {
    EXPECT_EQ(diff.ref_channel.samples.size(), 200u);
    // At a hop of 96, the 200 samples give 3 loudness frames, and so 3 segments, each with an MLD
    // of zero.
    EXPECT_EQ(diff.ref_channel.loudness.frames, 3u);
    EXPECT_EQ(diff.cut_channel.loudness.frames, 3u);
    EXPECT_EQ(diff.mld.segment_mld, (SegmentMld{0.0f, 0.0f, 0.0f}));
  }
  EXPECT_TRUE(ignored_ref.ranges().empty());
  EXPECT_EQ(ignored_cut.ranges(), (Ranges{{150, 200}}));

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
  // Records each step as "channel/channels side", so the order of calls can be compared as
  // strings.
  const LoudnessProgress progress = [&steps](const LoudnessStep& step) {
    steps.push_back(std::to_string(step.channel) + "/" + std::to_string(step.channels) +
                    (step.side == LoudnessSide::kRef ? " ref" : " cut"));
  };
  build_channel_diffs(ref, cut, nullptr, nullptr, stereo_config(false), ignored_ref, ignored_cut,
                      progress);
  // With the default single job, both sides of channel 0 come before channel 1, and every step
  // carries the channel count 2.
  EXPECT_EQ(steps, (std::vector<std::string>{"0/2 ref", "0/2 cut", "1/2 ref", "1/2 cut"}));
}

TEST(ChannelPairsTest, ChannelsOfASideAddToOneList) {
  const WavData ref = silence(2, 192);
  const WavData cut = silence(2, 288);
  // The second frame stretches pre-scaling samples 96 to 192 into post-scaling samples 96 to 288,
  // so the tested file holds 288 samples against the reference's 192.
  const SharedTsmMapping cut_mapping =
      std::make_shared<const TsmMapping>(std::vector<TsmFrame>{{0, 96, 0, 96}, {96, 192, 96, 288}});
  RangeTracker ignored_ref;
  RangeTracker ignored_cut;

  const std::vector<ChannelDiff> diffs = build_channel_diffs(
      ref, cut, nullptr, cut_mapping, stereo_config(true), ignored_ref, ignored_cut);
  ASSERT_EQ(diffs.size(), 2u);
  for (const ChannelDiff& diff : diffs) {
    // With ignore_scaled set, the stretched segment has no MLD, while the unscaled first segment
    // is zero.
    EXPECT_EQ(diff.mld.segment_mld, (SegmentMld{0.0f, std::nullopt}));
    EXPECT_EQ(diff.cut_channel.mapping.get(), cut_mapping.get());
  }
  // Both channels mark the same regions, yet each list holds them once: 96 to 192 on the reference
  // side and 96 to 288 on the tested side.
  EXPECT_EQ(ignored_ref.ranges(), (Ranges{{96, 192}}));
  EXPECT_EQ(ignored_cut.ranges(), (Ranges{{96, 288}}));
}

TEST(ChannelPairsTest, TailBeyondTheLastSegmentIsIgnored) {
  const WavData ref = silence(1, 300);
  const WavData cut = silence(1, 250);
  const SharedTsmMapping cut_mapping =
      std::make_shared<const TsmMapping>(std::vector<TsmFrame>{{0, 250, 0, 250}});
  // The default Config yields one pair, as the size check below expects.
  Config config;
  RangeTracker ignored_ref;
  RangeTracker ignored_cut;

  const std::vector<ChannelDiff> diffs =
      build_channel_diffs(ref, cut, nullptr, cut_mapping, config, ignored_ref, ignored_cut);
  ASSERT_EQ(diffs.size(), 1u);
  // The reference's 300 samples fill 3 whole segments of 96, which covers 288 samples. The
  // remaining 12, from 288 to 300, are ignored on the reference side only.
  EXPECT_EQ(diffs[0].mld.segment_mld.size(), 3u);
  EXPECT_EQ(ignored_ref.ranges(), (Ranges{{288, 300}}));
  EXPECT_TRUE(ignored_cut.ranges().empty());
}

}  // namespace
}  // namespace sonivex
