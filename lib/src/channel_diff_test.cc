/*
 * Tests Channel's length rules and ChannelDiff's construction, both from channels and from
 * interleaved files. It also checks the statistics with and without a mapping and with ignored
 * regions. The death tests check the exact fatal messages for inconsistent lengths and for a
 * channel index past the file's channels.
 */
#include "lib/src/channel_diff.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "support/death_text.h"

namespace sonivex {
namespace {

using Samples = std::vector<float>;

// In these tests, a frame {0, 10, 0, 15} yields a pre-scaling length of 10 and a post-scaling
// length of 15.
SharedTsmMapping shared(std::vector<TsmFrame> frames) {
  return std::make_shared<const TsmMapping>(std::move(frames));
}

// Each copied field gets a distinctive value so the constructor test can see it arrive.
// sample_rate keeps Config's default, which that test expects to be 48000.
Config config_with_frame_size(uint64_t frame_size) {
  Config config;
  config.frame_size = frame_size;
  config.frame_count = 7;
  config.playback_level = 80.5;
  config.channels = 2;
  config.ignore_scaled = true;
  return config;
}

TEST(ChannelTest, LengthsWithAndWithoutMapping) {
  const Channel plain(Samples(10, 0.0f), 48000, nullptr);
  EXPECT_EQ(plain.len_pre_tsm(), 10u);
  EXPECT_EQ(plain.len_post_tsm(), 10u);
  // A fresh Channel has an empty loudness matrix until compute_loudness fills it.
  EXPECT_EQ(plain.loudness.frames, 0u);
  EXPECT_TRUE(plain.loudness.data.empty());

  const Channel mapped(Samples(15, 0.0f), 48000, shared({{0, 10, 0, 15}}));
  EXPECT_EQ(mapped.len_pre_tsm(), 10u);
  EXPECT_EQ(mapped.len_post_tsm(), 15u);
}

TEST(ChannelDiffTest, PreScalingLengthsWithinAFrame) {
  // Pre-scaling lengths 10 and 7 differ by 3, which is below the frame size of 4. Construction
  // therefore passes, even though the tested side holds 15 samples.
  const ChannelDiff diff(Channel(Samples(10, 0.0f), 48000, nullptr),
                         Channel(Samples(15, 0.0f), 48000, shared({{0, 7, 0, 15}})),
                         config_with_frame_size(4));
  EXPECT_EQ(diff.frame_size, 4u);
  EXPECT_EQ(diff.frame_count, 7u);
  EXPECT_EQ(diff.playback_level, 80.5);
  EXPECT_EQ(diff.sample_rate, 48000u);
  EXPECT_EQ(diff.channels, 2u);
  EXPECT_TRUE(diff.ignore_scaled);
  EXPECT_TRUE(diff.time_scaled());
  // Nothing has been evaluated yet, so the MLD results keep their defaults: no segments, and a
  // maximum range over samples 0 to 96.
  EXPECT_TRUE(diff.mld.segment_mld.empty());
  EXPECT_EQ(diff.mld.max_range_ref, (SampleRange{0, 96}));
}

TEST(ChannelDiffTest, FromWavsTakesOneChannelOfEachSide) {
  WavData ref;
  ref.channels = 2;
  ref.sample_rate = 48000;
  // The samples are interleaved, so channel 0 is 0, 1, 2 and channel 1 is 10, 11, 12; index 1
  // takes the second value of each pair.
  ref.samples = {0.0f, 10.0f, 1.0f, 11.0f, 2.0f, 12.0f};
  WavData cut = ref;
  cut.samples = {0.5f, 10.5f, 1.5f, 11.5f, 2.5f, 12.5f};
  const SharedTsmMapping cut_mapping = shared({{0, 3, 0, 3}});

  const ChannelDiff diff =
      ChannelDiff::from_wavs(1, ref, cut, nullptr, cut_mapping, config_with_frame_size(960));
  EXPECT_EQ(diff.ref_channel.samples, (Samples{10.0f, 11.0f, 12.0f}));
  EXPECT_EQ(diff.cut_channel.samples, (Samples{10.5f, 11.5f, 12.5f}));
  EXPECT_EQ(diff.ref_channel.mapping, nullptr);
  // The pair shares the caller's mapping object rather than holding its own.
  EXPECT_EQ(diff.cut_channel.mapping.get(), cut_mapping.get());
}

TEST(ChannelDiffTest, StatisticsFollowTheMappingsAndIgnoredRegions) {
  const Samples ref{0.0f, 1.0f, 0.0f, 0.0f};
  const Samples cut{0.0f, 0.5f, 0.0f, 0.0f};
  RangeTracker ignored_ref;
  RangeTracker ignored_cut;

  // No mappings and no ignored regions: the only differing sample is index 1, which is reported as
  // the first difference.
  const ChannelDiff plain(Channel(ref, 48000, nullptr), Channel(cut, 48000, nullptr),
                          config_with_frame_size(2));
  ChannelStatistics s = plain.statistics(ignored_ref, ignored_cut);
  EXPECT_EQ(s.first_diff, 1u);
  EXPECT_EQ(s.non_be_frames, (NonBeFrames{1, 2}));
  EXPECT_EQ(s.wrt_ref, (WrtRef{1, 0, 0, 0}));

  // Ignoring the tested side's range 1 to 2 hides that single difference, so the pair counts as
  // bit exact.
  ignored_cut.add(1, 2);
  s = plain.statistics(ignored_ref, ignored_cut);
  EXPECT_TRUE(s.is_bit_exact);
  EXPECT_EQ(s.clippings_ref, 0u);

  // Once a mapping is present, the first difference is still found, but the frame counts and the
  // reference-relative figures stay empty.
  const ChannelDiff mapped(Channel(ref, 48000, nullptr),
                           Channel(cut, 48000, shared({{0, 4, 0, 4}})), config_with_frame_size(2));
  s = mapped.statistics(RangeTracker(), RangeTracker());
  EXPECT_EQ(s.first_diff, 1u);
  EXPECT_FALSE(s.non_be_frames.has_value());
  EXPECT_FALSE(s.wrt_ref.has_value());
}

using ChannelDiffDeathTest = ::testing::Test;

TEST(ChannelDiffDeathTest, ConstructionChecks) {
  using testing::exact_stderr;
  // Four samples against a mapping whose post-scaling length is 5; the message prints the
  // mapping's value on the left.
  EXPECT_EXIT(Channel(Samples(4, 0.0f), 48000, shared({{0, 5, 0, 5}})),
              ::testing::ExitedWithCode(101),
              exact_stderr("assertion `left == right` failed: The length of post-scaled "
                               "audio must be consistent\n  left: 5\n right: 4"));
  // Lengths 10 and 6 differ by 4, which is not below the frame size of 4.
  EXPECT_EXIT(ChannelDiff(Channel(Samples(10, 0.0f), 48000, nullptr),
                          Channel(Samples(6, 0.0f), 48000, nullptr), config_with_frame_size(4)),
              ::testing::ExitedWithCode(101),
              exact_stderr("assertion failed: ref_channel.len_pre_tsm().abs_diff("
                               "cut_channel.len_pre_tsm()) <\n    config.frame_size"));
  WavData mono;
  mono.sample_rate = 48000;
  mono.samples = {0.0f};
  // A one-sample mono file asked for channel 1 stops with the channel-index check.
  EXPECT_EXIT(ChannelDiff::from_wavs(1, mono, mono, nullptr, nullptr, config_with_frame_size(4)),
              ::testing::ExitedWithCode(101), exact_stderr("assertion failed: i < channels"));
}

}  // namespace
}  // namespace sonivex
