/*
 * Tests Channel and ChannelDiff: lengths with and without a mapping, the frame-size rule on
 * pairing, and statistics under ignored regions and mappings. It also covers loudness per side
 * followed by the MLD, the 48 kHz rule of the loudness step, and the exact failure texts of
 * construction. The helpers record a test failure and return an empty object when creation fails,
 * so the later expectations still run.
 */
#include "lib/reference/channel_diff.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "support/status_testing.h"

namespace sonivex {
namespace {

using Samples = std::vector<float>;
using testing::value_or_failure;

// Returns null after a failed creation, so that a channel built from it simply has no mapping.
SharedTsmMapping shared(std::vector<TsmFrame> frames) {
  Result<TsmMapping> mapping = TsmMapping::create(std::move(frames));
  EXPECT_OK(mapping);
  if (!mapping.ok()) return nullptr;
  return std::make_shared<const TsmMapping>(std::move(mapping).value());
}

// Frame count, playback level, channel count and ignore_scaled are set so the pair's copy of the
// config can be checked field by field; sample_rate keeps its default, which the test expects to
// be 48000.
Config config_with_frame_size(uint64_t frame_size) {
  Config config;
  config.frame_size = frame_size;
  config.frame_count = 7;
  config.playback_level = 80.5;
  config.channels = 2;
  config.ignore_scaled = true;
  return config;
}

Channel channel(Samples samples, SharedTsmMapping mapping = nullptr, uint32_t sample_rate = 48000) {
  Result<Channel> created = Channel::create(std::move(samples), sample_rate, std::move(mapping));
  EXPECT_OK(created);
  return created.ok() ? std::move(created).value() : Channel{};
}

ChannelDiff pair(Channel ref, Channel cut, const Config& config) {
  Result<ChannelDiff> created = ChannelDiff::create(std::move(ref), std::move(cut), config);
  EXPECT_OK(created);
  return created.ok() ? std::move(created).value() : ChannelDiff{};
}

TEST(ChannelTest, LengthsWithAndWithoutMapping) {
  const Channel plain = channel(Samples(10, 0.0f));
  EXPECT_EQ(plain.len_pre_tsm(), 10u);
  EXPECT_EQ(plain.len_post_tsm(), 10u);
  EXPECT_EQ(plain.sample_rate, 48000u);
  EXPECT_EQ(plain.mapping, nullptr);
  EXPECT_EQ(plain.loudness.frames, 0u);
  EXPECT_TRUE(plain.loudness.data.empty());

  // One mapping frame turns 10 unscaled samples into 15 stored ones, so the channel must hold
  // exactly 15 samples.
  const SharedTsmMapping mapping = shared({{0, 10, 0, 15}});
  const Channel mapped = channel(Samples(15, 0.0f), mapping);
  EXPECT_EQ(mapped.len_pre_tsm(), 10u);
  EXPECT_EQ(mapped.len_post_tsm(), 15u);
  EXPECT_EQ(mapped.mapping.get(), mapping.get());
}

TEST(ChannelDiffTest, PreScalingLengthsWithinAFrame) {
  // The cut side's unscaled length is 7 against the reference's 10, a difference of 3, under the
  // frame size 4; pairing succeeds although the stored lengths are 10 and 15.
  const ChannelDiff diff = pair(channel(Samples(10, 0.0f)),
                                channel(Samples(15, 0.0f), shared({{0, 7, 0, 15}})),
                                config_with_frame_size(4));
  EXPECT_EQ(diff.config.frame_size, 4u);
  EXPECT_EQ(diff.config.frame_count, 7u);
  EXPECT_EQ(diff.config.playback_level, 80.5);
  EXPECT_EQ(diff.config.sample_rate, 48000u);
  EXPECT_EQ(diff.config.channels, 2u);
  EXPECT_TRUE(diff.config.ignore_scaled);
  EXPECT_TRUE(diff.time_scaled());
  EXPECT_EQ(diff.ref_channel.samples.size(), 10u);
  EXPECT_EQ(diff.cut_channel.samples.size(), 15u);
}

TEST(ChannelDiffTest, StatisticsFollowTheMappingsAndIgnoredRegions) {
  const Samples ref{0.0f, 1.0f, 0.0f, 0.0f};
  const Samples cut{0.0f, 0.5f, 0.0f, 0.0f};
  RangeTracker ignored_ref;
  RangeTracker ignored_cut;

  const ChannelDiff plain = pair(channel(ref), channel(cut), config_with_frame_size(2));
  EXPECT_FALSE(plain.time_scaled());
  // The only differing sample is at index 1, so first_diff is 1.
  ChannelStatistics s = value_or_failure(plain.statistics(ignored_ref, ignored_cut));
  EXPECT_EQ(s.first_diff, 1u);
  EXPECT_EQ(s.non_be_frames, (NonBeFrames{1, 2}));
  EXPECT_EQ(s.distortions_against_ref, (DistortionsAgainstRef{1, 0, 0, 0}));

  // Ignoring the cut range that starts at 1 covers the only difference, so the same pair now comes
  // out bit-exact.
  ignored_cut.add(1, 2);
  s = value_or_failure(plain.statistics(ignored_ref, ignored_cut));
  EXPECT_TRUE(s.is_bit_exact);
  EXPECT_EQ(s.clippings_ref, 0u);

  const ChannelDiff mapped =
      pair(channel(ref), channel(cut, shared({{0, 4, 0, 4}})), config_with_frame_size(2));
  s = value_or_failure(mapped.statistics(RangeTracker(), RangeTracker()));
  EXPECT_EQ(s.first_diff, 1u);
  EXPECT_FALSE(s.non_be_frames.has_value());
  EXPECT_FALSE(s.distortions_against_ref.has_value());
}

// Each side's loudness is computed on its own; the MLD then reads both.
TEST(ChannelDiffTest, LoudnessOfEachSideThenTheMld) {
  // A square wave with a period of 48 samples, 960 samples long; the test expects ten loudness
  // frames from it.
  Samples tone(960);
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = (i % 48 < 24) ? 0.25f : -0.25f;
  // The cut side is the same wave at half amplitude, so segments come out quieter and none louder,
  // and no region is added to either ignored list.
  Samples quieter = tone;
  for (float& x : quieter) x *= 0.5f;
  ChannelDiff diff = pair(channel(tone), channel(quieter), config_with_frame_size(960));
  // Computing the reference side leaves the cut side's matrix empty: each call touches one side
  // only.
  ASSERT_OK(diff.compute_loudness(LoudnessSide::kRef));
  EXPECT_EQ(diff.ref_channel.loudness.frames, 10u);
  EXPECT_EQ(diff.cut_channel.loudness.frames, 0u);
  ASSERT_OK(diff.compute_loudness(LoudnessSide::kCut));
  EXPECT_EQ(diff.cut_channel.loudness.frames, 10u);
  RangeTracker ignored_ref;
  RangeTracker ignored_cut;
  const Result<SegmentedMld> mld = diff.evaluate_mld(ignored_ref, ignored_cut);
  ASSERT_OK(mld);
  EXPECT_EQ(mld->segment_mld.size(), 10u);
  EXPECT_GT(mld->max, 0.0f);
  EXPECT_GT(mld->quieter, 0u);
  EXPECT_EQ(mld->louder, 0u);
  EXPECT_TRUE(ignored_ref.ranges().empty());
  EXPECT_TRUE(ignored_cut.ranges().empty());
}

TEST(ChannelDiffTest, LoudnessNeedsA48kHzChannel) {
  // Only the reference runs at 44100 Hz. Pairing accepts it, because nothing there compares sample
  // rates, but its loudness step fails with 44100 against 48000, while the 48 kHz cut side still
  // succeeds.
  ChannelDiff diff = pair(channel(Samples(100, 0.0f), nullptr, 44100),
                          channel(Samples(100, 0.0f)), config_with_frame_size(4));
  EXPECT_STATUS(diff.compute_loudness(LoudnessSide::kRef), kInvariant,
                "assertion `left == right` failed: the loudness engine requires a 48 kHz sample "
                "rate\n  left: 44100\n right: 48000");
  EXPECT_OK(diff.compute_loudness(LoudnessSide::kCut));
}

TEST(ChannelDiffTest, ConstructionChecks) {
  // Four samples under a mapping whose stored length is 5: left is the mapping's length, right the
  // sample count.
  EXPECT_STATUS(Channel::create(Samples(4, 0.0f), 48000, shared({{0, 5, 0, 5}})), kInvariant,
                "assertion `left == right` failed: The length of post-scaled audio must be "
                "consistent\n  left: 5\n right: 4");
  // Unscaled lengths 10 and 6 differ by 4, which is not less than the frame size 4.
  EXPECT_STATUS(ChannelDiff::create(channel(Samples(10, 0.0f)), channel(Samples(6, 0.0f)),
                                    config_with_frame_size(4)),
                kInvariant,
                "assertion failed: ref_channel.len_pre_tsm().abs_diff(cut_channel.len_pre_tsm()) "
                "<\n    config.frame_size");
}

}  // namespace
}  // namespace sonivex
