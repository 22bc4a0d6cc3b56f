// The statistics over samples in blocks against the statistics over whole
// signals: every field the same however the signals are cut, with ignored
// regions on either side, unequal lengths, distortions at block edges, and
// with and without time scaling.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <span>
#include <vector>

#include "lib/src/channel_statistics.h"
#include "support/status_testing.h"

namespace sonivex {
namespace {

using testing::value_or_failure;

// Every field, so that a failure names what differs.
void expect_same(const ChannelStatistics& a, const ChannelStatistics& b) {
  EXPECT_EQ(a.is_bit_exact, b.is_bit_exact);
  EXPECT_EQ(a.first_diff, b.first_diff);
  EXPECT_EQ(a.ref_zero_only, b.ref_zero_only);
  EXPECT_EQ(a.cut_zero_only, b.cut_zero_only);
  EXPECT_EQ(a.non_be_frames, b.non_be_frames);
  EXPECT_EQ(a.clippings_ref, b.clippings_ref);
  EXPECT_EQ(a.clippings_cut, b.clippings_cut);
  EXPECT_EQ(a.wrap_arounds_ref, b.wrap_arounds_ref);
  EXPECT_EQ(a.wrap_arounds_cut, b.wrap_arounds_cut);
  EXPECT_EQ(a.distortions_against_ref, b.distortions_against_ref);
}

// A signal of sparse full-scale jumps (wrap-arounds and clippings), equal
// stretches and zero stretches.
std::vector<float> signal(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> pick(0, 9);
  std::vector<float> out(n);
  for (size_t i = 0; i < n; ++i) {
    switch (pick(rng)) {
      case 0: out[i] = 0.9f; break;
      case 1: out[i] = -0.9f; break;
      case 2: out[i] = 1.0f; break;
      case 3: out[i] = -1.0f; break;
      case 4:
      case 5: out[i] = 0.0f; break;
      default: out[i] = static_cast<float>(i % 7) * 0.01f;
    }
  }
  return out;
}

ChannelStatistics in_blocks(std::span<const float> ref, std::span<const float> cut,
                            const std::vector<SampleRange>& ignored_ref,
                            const std::vector<SampleRange>& ignored_cut, uint64_t frame_size,
                            bool time_scaled, size_t block) {
  ChannelStatisticsWalk walk = value_or_failure(ChannelStatisticsWalk::create(
      ignored_ref, ignored_cut, ref.size(), cut.size(), frame_size, time_scaled));
  for (size_t pos = 0; pos < std::max(ref.size(), cut.size()); pos += block) {
    const auto part = [pos, block](std::span<const float> s) {
      const size_t from = std::min(pos, s.size());
      return s.subspan(from, std::min(block, s.size() - from));
    };
    walk.add(part(ref), part(cut));
  }
  return walk.finish();
}

TEST(ChannelStatisticsWalkTest, BlocksOfAnySizeGiveTheWholeSignalsStatistics) {
  struct Case {
    const char* name;
    size_t ref_len;
    size_t cut_len;
    std::vector<SampleRange> ignored_ref;
    std::vector<SampleRange> ignored_cut;
    bool time_scaled;
  };
  const Case cases[] = {
      {"equal lengths", 5000, 5000, {}, {}, false},
      {"ignored regions on both sides", 5000, 5000, {{0, 10}, {999, 1501}}, {{960, 2000}}, false},
      {"ref longer, its tail ignored", 5000, 4000, {{4000, 5000}}, {}, false},
      {"cut longer, tail not ignored", 4000, 5000, {}, {}, true},
      {"time scaled with regions", 4800, 5300, {{100, 200}}, {{0, 960}, {5000, 5300}}, true},
      {"empty reference", 0, 300, {}, {}, true},
  };
  for (const Case& c : cases) {
    std::vector<float> ref = signal(c.ref_len, 1);
    std::vector<float> cut = signal(c.cut_len, 2);
    // A long stretch where both agree, so that the first difference and the
    // frames differ by position.
    for (size_t i = 0; i < std::min<size_t>(1200, std::min(ref.size(), cut.size())); ++i) {
      cut[i] = ref[i];
    }
    const ChannelStatistics whole = value_or_failure(compute_channel_statistics(
        ref, cut, c.ignored_ref, c.ignored_cut, 960, c.time_scaled));
    for (const size_t block : {size_t{1}, size_t{2}, size_t{959}, size_t{960}, size_t{4096},
                               size_t{10000}}) {
      SCOPED_TRACE(std::string(c.name) + ", blocks of " + std::to_string(block));
      expect_same(in_blocks(ref, cut, c.ignored_ref, c.ignored_cut, 960, c.time_scaled, block),
                  whole);
    }
  }
}

// The zero-only flags look at each side's own samples, also beyond the
// other side's end.
TEST(ChannelStatisticsWalkTest, ZeroOnlyTailsAcrossBlocks) {
  std::vector<float> ref(3000, 0.0f);
  std::vector<float> cut(3500, 0.0f);
  cut[3400] = 0.5f;
  for (const size_t block : {size_t{7}, size_t{3000}}) {
    const ChannelStatistics stats = in_blocks(ref, cut, {}, {}, 960, true, block);
    EXPECT_TRUE(stats.ref_zero_only);
    EXPECT_FALSE(stats.cut_zero_only);
    EXPECT_TRUE(in_blocks(ref, cut, {}, {{3300, 3500}}, 960, true, block).cut_zero_only);
  }
}

TEST(ChannelStatisticsWalkTest, ChecksLikeTheWholeSignals) {
  EXPECT_STATUS(ChannelStatisticsWalk::create({}, {}, 10, 10, 0, false), kInvariant,
                "assertion failed: frame_size != 0");
  const std::vector<SampleRange> unsorted = {{5, 9}, {2, 3}};
  EXPECT_STATUS(ChannelStatisticsWalk::create(unsorted, {}, 10, 10, 960, false), kInvariant,
                "ranges to ignore must be sorted and non-overlapping");
}

}  // namespace
}  // namespace sonivex
