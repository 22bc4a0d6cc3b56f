/*
 * Checks compute_channel_statistics in two ways: against statistics_by_position, a slow model that
 * follows the definitions one position at a time, on random signals and ignore lists, and against
 * hand-traced cases for differences, zero-only flags, the clipping and wrap-around thresholds,
 * ignored regions, time scaling and invariant failures. The helpers statistics and
 * plain_statistics unwrap the Result, and expect_same compares every field and tags each failure
 * with the random seed.
 */
#include "lib/src/channel_statistics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <random>
#include <vector>

#include "support/status_testing.h"

namespace sonivex {
namespace {

using Samples = std::vector<float>;
using Ranges = std::vector<SampleRange>;

// NaN never compares equal to itself, so it counts as a difference even against NaN and is never
// zero; since comparisons with NaN are false, it neither clips nor wraps.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

using testing::value_or_failure;

ChannelStatistics statistics(const Samples& ref, const Samples& cut, const Ranges& ignored_ref,
                             const Ranges& ignored_cut, uint64_t frame_size, bool time_scaled) {
  return value_or_failure(
      compute_channel_statistics(ref, cut, ignored_ref, ignored_cut, frame_size, time_scaled));
}

// Not time scaled, so non_be_frames and distortions_against_ref are filled in. The ignore lists
// come last with empty defaults, so most tests pass only a frame size.
ChannelStatistics plain_statistics(const Samples& ref, const Samples& cut, uint64_t frame_size,
                                   const Ranges& ignored_ref = {}, const Ranges& ignored_cut = {}) {
  return statistics(ref, cut, ignored_ref, ignored_cut, frame_size, false);
}

// Position by position, as the statistics are defined: the model the
// run-by-run pass is held to.
ChannelStatistics statistics_by_position(const Samples& ref, const Samples& cut,
                                         const Ranges& ignored_ref, const Ranges& ignored_cut,
                                         uint64_t frame_size) {
  // A linear search over every range that does not rely on the lists being sorted, so the model
  // stays independent of the walk's ordering rule; an empty range contains no position.
  const auto in = [](const Ranges& ranges, uint64_t i) {
    return std::any_of(ranges.begin(), ranges.end(),
                       [i](const SampleRange& r) { return r.start <= i && i < r.end; });
  };
  const auto clips = [](float x) { return std::fabs(x) > 0.9999999f; };
  // These thresholds copy the library's constants and must change along with them.
  const auto wraps = [](float p, float x) {
    return (p > 0.85f && x < -0.85f) || (p < -0.85f && x > 0.85f);
  };
  ChannelStatistics s;
  DistortionsAgainstRef wrt;
  // Frame indices of differing positions; since i only increases, a repeated frame can only be the
  // last entry. Example with frame_size 4 and differences at 1, 2 and 9: entries 0 and 2, so a
  // count of 2.
  std::vector<uint64_t> frames;
  const uint64_t compared = std::min(ref.size(), cut.size());
  // Runs to the longer length, because the zero-only flags look at every sample of each side,
  // while comparison stops at the shorter length.
  for (uint64_t i = 0; i < std::max(ref.size(), cut.size()); ++i) {
    if (i < ref.size() && !in(ignored_ref, i) && ref[i] != 0.0f) s.ref_zero_only = false;
    if (i < cut.size() && !in(ignored_cut, i) && cut[i] != 0.0f) s.cut_zero_only = false;
    if (i >= compared || in(ignored_ref, i) || in(ignored_cut, i)) continue;
    if (ref[i] != cut[i]) {
      if (!s.first_diff) s.first_diff = i;
      if (frames.empty() || frames.back() != i / frame_size) frames.push_back(i / frame_size);
    }
    const bool rc = clips(ref[i]), cc = clips(cut[i]);
    // The previous sample is read from the raw signal even when position i - 1 is ignored, and is
    // 0.0 before position 0, as in the library.
    const bool rw = wraps(i > 0 ? ref[i - 1] : 0.0f, ref[i]);
    const bool cw = wraps(i > 0 ? cut[i - 1] : 0.0f, cut[i]);
    s.clippings_ref += rc, s.clippings_cut += cc;
    s.wrap_arounds_ref += rw, s.wrap_arounds_cut += cw;
    wrt.clippings_missing += rc && !cc, wrt.clippings_additional += cc && !rc;
    wrt.wrap_arounds_missing += rw && !cw, wrt.wrap_arounds_additional += cw && !rw;
  }
  s.is_bit_exact = !s.first_diff;
  // Rounds up: 10 compared samples with frame_size 4 give (10 + 3) / 4 = 3 frames.
  s.non_be_frames = NonBeFrames{frames.size(), (compared + frame_size - 1) / frame_size};
  s.distortions_against_ref = wrt;
  return s;
}

void expect_same(const ChannelStatistics& a, const ChannelStatistics& b, int seed) {
  EXPECT_EQ(a.is_bit_exact, b.is_bit_exact) << seed;
  EXPECT_EQ(a.first_diff, b.first_diff) << seed;
  EXPECT_EQ(a.ref_zero_only, b.ref_zero_only) << seed;
  EXPECT_EQ(a.cut_zero_only, b.cut_zero_only) << seed;
  EXPECT_EQ(a.non_be_frames, b.non_be_frames) << seed;
  EXPECT_EQ(a.clippings_ref, b.clippings_ref) << seed;
  EXPECT_EQ(a.clippings_cut, b.clippings_cut) << seed;
  EXPECT_EQ(a.wrap_arounds_ref, b.wrap_arounds_ref) << seed;
  EXPECT_EQ(a.wrap_arounds_cut, b.wrap_arounds_cut) << seed;
  EXPECT_EQ(a.distortions_against_ref, b.distortions_against_ref) << seed;
}

// Random signals of few distinct values (zeros, clipping and wrapping
// extremes, equal and unequal stretches) with random sorted, disjoint ignore
// lists on both sides, some empty ranges and some beyond the end.
TEST(ChannelStatisticsTest, RunByRunPassAgreesWithThePositionByPositionModel) {
  // A fixed seed makes every run draw the same cases, so a seed printed by expect_same can be
  // replayed.
  std::mt19937 rng(11);
  // 0.0 appears twice so that zeros come up twice as often as any other value.
  const float values[] = {0.0f, 0.0f, 0.5f, -0.9f, 0.9f, 1.0f, -1.0f, 0.25f};
  const auto signal = [&](size_t n) {
    Samples x(n);
    for (float& v : x) v = values[rng() % std::size(values)];
    return x;
  };
  const auto ranges = [&](uint64_t length) {
    Ranges r;
    // Each range starts at least one past the previous end, so the lists are sorted and disjoint.
    // Starts may lie up to 3 past the signal's end, and ends up to 4 past a start.
    for (uint64_t at = rng() % 6; at < length + 4; at += 1 + rng() % 7) {
      const uint64_t end = at + rng() % 5;  // sometimes empty
      r.push_back({at, end});
      at = end;
    }
    return r;
  };
  for (int seed = 0; seed < 300; ++seed) {
    // Lengths are drawn independently from 0 to 39, so unequal and empty signals occur.
    Samples ref = signal(rng() % 40);
    Samples cut = signal(rng() % 40);
    // Often a near copy, so that equal stretches and first differences vary.
    if (seed % 2 == 0) {
      cut = ref;
      for (float& v : cut) {
        if (rng() % 5 == 0) v = values[rng() % std::size(values)];
      }
    }
    const Ranges ignored_ref = ranges(ref.size()), ignored_cut = ranges(cut.size());
    // Between 1 and 6, never 0, since a frame_size of 0 fails without time scaling.
    const uint64_t frame_size = 1 + rng() % 6;
    expect_same(plain_statistics(ref, cut, frame_size, ignored_ref, ignored_cut),
                statistics_by_position(ref, cut, ignored_ref, ignored_cut, frame_size), seed);
  }
}

TEST(ChannelStatisticsTest, IdenticalChannels) {
  // With frame_size 4, the 10 samples form 3 frames. The clippings are 1.0 and -1.0, and the only
  // wrap-around is 0.9 to -0.9 at positions 2 to 3; 0.5 to -1.0 does not wrap, since 0.5 is not
  // beyond 0.85.
  const Samples signal{0.0f, 1.0f, 0.9f, -0.9f, 0.5f, -1.0f, 0.0f, 0.2f, 0.3f, 0.4f};
  const ChannelStatistics s = plain_statistics(signal, signal, 4);
  EXPECT_TRUE(s.is_bit_exact);
  EXPECT_FALSE(s.first_diff.has_value());
  EXPECT_FALSE(s.ref_zero_only);
  EXPECT_FALSE(s.cut_zero_only);
  EXPECT_EQ(s.non_be_frames, (NonBeFrames{0, 3}));
  EXPECT_EQ(s.clippings_ref, 2u);
  EXPECT_EQ(s.clippings_cut, 2u);
  EXPECT_EQ(s.wrap_arounds_ref, 1u);
  EXPECT_EQ(s.wrap_arounds_cut, 1u);
  EXPECT_EQ(s.distortions_against_ref, DistortionsAgainstRef{});
}

TEST(ChannelStatisticsTest, Differences) {
  struct Case {
    const char* name;
    Samples ref, cut;
    std::optional<uint64_t> first_diff;
    NonBeFrames non_be_frames;
  };
  // With frame_size 4: 5 samples give 2 frames and 3 give 1. Differences at 1, 2 and 9 fall in
  // frames 0, 0 and 2, so 2 of 3. Differences at 3 and 4 straddle frames 0 and 1. -0.0 == 0.0
  // holds, so that pair is bit-exact.
  const Case cases[] = {
      {"one sample at 0", {0.5f, 0, 0, 0, 0}, {0.25f, 0, 0, 0, 0}, 0, {1, 2}},
      {"NaN against NaN", {0, 0, kNaN}, {0, 0, kNaN}, 2, {1, 1}},
      {"-0.0 against +0.0", {-0.0f, -0.0f}, {0.0f, 0.0f}, std::nullopt, {0, 1}},
      {"two in one frame, one in the last",
       {0, 1, 2, 0, 0, 0, 0, 0, 0, 5}, {0, 9, 9, 0, 0, 0, 0, 0, 0, 6}, 1, {2, 3}},
      {"last of one frame, first of the next",
       {0, 0, 0, 1, 1, 0, 0, 0}, {0, 0, 0, 2, 2, 0, 0, 0}, 3, {2, 2}},
      {"first and last of one frame", {1, 0, 0, 1, 0}, {2, 0, 0, 2, 0}, 0, {1, 2}},
      {"no samples", {}, {}, std::nullopt, {0, 0}},
  };
  for (const Case& c : cases) {
    const ChannelStatistics s = plain_statistics(c.ref, c.cut, 4);
    EXPECT_EQ(s.is_bit_exact, !c.first_diff.has_value()) << c.name;
    EXPECT_EQ(s.first_diff, c.first_diff) << c.name;
    EXPECT_EQ(s.non_be_frames, c.non_be_frames) << c.name;
  }
}

TEST(ChannelStatisticsTest, ComparesOnlyPositionsPresentInBoth) {
  // Only 3 positions are compared, which gives 2 frames of 2; ref's 4 and 5 at positions 3 and 4
  // are never compared.
  const ChannelStatistics s = plain_statistics({1, 2, 3, 4, 5}, {1, 2, 3}, 2);
  EXPECT_TRUE(s.is_bit_exact);
  EXPECT_EQ(s.non_be_frames, (NonBeFrames{0, 2}));
}

TEST(ChannelStatisticsTest, DifferencesInIgnoredPositionsDoNotCount) {
  const Samples ref{0, 1, 2, 3, 4, 5};
  const Samples cut{0, 9, 2, 9, 4, 9};
  // Each differing position is ignored on one side or the other. Ignored positions still count
  // toward the 3 frames in total.
  const ChannelStatistics s = plain_statistics(ref, cut, 2, {{1, 2}}, {{3, 4}, {5, 6}});
  EXPECT_TRUE(s.is_bit_exact);
  EXPECT_FALSE(s.first_diff.has_value());
  EXPECT_EQ(s.non_be_frames, (NonBeFrames{0, 3}));
}

TEST(ChannelStatisticsTest, ZeroOnlyWalksEachSideOverAllItsSamples) {
  struct Case {
    const char* name;
    Samples ref, cut;
    Ranges ignored_ref, ignored_cut;
    bool ref_zero_only, cut_zero_only;
  };
  const Case cases[] = {
      {"negative zeros", {-0.0f, 0.0f}, {0.0f, -0.0f}, {}, {}, true, true},
      {"NaN is not zero", {kNaN}, {0.0f}, {}, {}, false, true},
      {"empty channels", {}, {}, {}, {}, true, true},
      {"non-zero beyond the other side's end", {0, 0, 0, 0.5f}, {0, 0}, {}, {}, false, true},
      {"that sample ignored", {0, 0, 0, 0.5f}, {0, 0}, {{3, 4}}, {}, true, true},
      {"other side's regions do not apply", {0, 0.5f}, {0, 0}, {}, {{1, 2}}, false, true},
      {"every sample ignored", {1, 2}, {3, 4, 5}, {{0, 2}}, {{0, 10}}, true, true},
  };
  for (const Case& c : cases) {
    // Time scaled with frame_size 960; only the zero-only flags are looked at. The cut range {0,
    // 10} reaching past the 3 samples is accepted.
    const ChannelStatistics s = statistics(c.ref, c.cut, c.ignored_ref, c.ignored_cut, 960, true);
    EXPECT_EQ(s.ref_zero_only, c.ref_zero_only) << c.name;
    EXPECT_EQ(s.cut_zero_only, c.cut_zero_only) << c.name;
  }
}

TEST(ChannelStatisticsTest, ClippingsAndWrapAroundsOfOneSignal) {
  struct Case {
    const char* name;
    Samples signal;
    uint64_t clippings, wrap_arounds;
  };
  const Case cases[] = {
      {"full scale", {1.0f, 0.0f, -1.0f}, 2, 0},
      {"just below the threshold", {0.9999998f, 0.0f, -0.9999998f}, 0, 0},
      {"just above the threshold", {0.99999994f}, 1, 0},
      {"beyond full scale", {1.5f, 0.0f, -3.0f}, 2, 0},
      {"NaN", {kNaN, kNaN}, 0, 0},
      {"0.9 to -0.9", {0.9f, -0.9f}, 0, 1},
      {"-0.9 to 0.9", {-0.9f, 0.9f}, 0, 1},
      {"0.85 to -0.9", {0.85f, -0.9f}, 0, 0},
      {"0.9 to -0.85", {0.9f, -0.85f}, 0, 0},
      {"first sample -0.9", {-0.9f}, 0, 0},
      {"from NaN", {kNaN, -0.9f}, 0, 0},
      {"full scale jump", {1.0f, -1.0f, 1.0f}, 3, 2},
  };
  for (const Case& c : cases) {
    // Silence neither clips nor wraps, so each of the signal's distortions shows up as missing
    // when it is on the ref side and as additional when it is on the cut side.
    const Samples silence(c.signal.size(), 0.0f);
    const ChannelStatistics ref_side = plain_statistics(c.signal, silence, 4);
    EXPECT_EQ(ref_side.clippings_ref, c.clippings) << c.name;
    EXPECT_EQ(ref_side.wrap_arounds_ref, c.wrap_arounds) << c.name;
    EXPECT_EQ(ref_side.clippings_cut, 0u) << c.name;
    EXPECT_EQ(ref_side.wrap_arounds_cut, 0u) << c.name;
    EXPECT_EQ(ref_side.distortions_against_ref, (DistortionsAgainstRef{c.clippings, 0, c.wrap_arounds, 0})) << c.name;

    const ChannelStatistics cut_side = plain_statistics(silence, c.signal, 4);
    EXPECT_EQ(cut_side.clippings_cut, c.clippings) << c.name;
    EXPECT_EQ(cut_side.wrap_arounds_cut, c.wrap_arounds) << c.name;
    EXPECT_EQ(cut_side.distortions_against_ref, (DistortionsAgainstRef{0, c.clippings, 0, c.wrap_arounds})) << c.name;
  }
}

TEST(ChannelStatisticsTest, DistortionsOnBothSidesAreNeitherMissingNorAdditional) {
  // The clipping at 0 and the wrap-around from 1 to 2 occur on both sides and cancel. Only cut's
  // 1.0 at position 4 remains, as one additional clipping.
  const ChannelStatistics s =
      plain_statistics({1.0f, 0.9f, -0.9f, 0.0f, 0.0f}, {1.0f, 0.9f, -0.9f, 0.0f, 1.0f}, 4);
  EXPECT_EQ(s.clippings_ref, 1u);
  EXPECT_EQ(s.clippings_cut, 2u);
  EXPECT_EQ(s.wrap_arounds_ref, 1u);
  EXPECT_EQ(s.wrap_arounds_cut, 1u);
  EXPECT_EQ(s.distortions_against_ref, (DistortionsAgainstRef{0, 1, 0, 0}));
}

// With {0, 2} ignored, position 2 still sees -0.9 before 0.9 and wraps. With {1, 3} ignored,
// position 2 is skipped, and position 3 goes from 0.9 to 0.0, which does not wrap.
TEST(ChannelStatisticsTest, WrapAroundAcrossIgnoredRegion) {
  // Position 1 wraps but is ignored; position 2 is counted and takes the
  // ignored sample at 1 as its previous sample.
  const Samples ref{0.9f, -0.9f, 0.9f, 0.0f};
  const Samples silence(4, 0.0f);
  for (const bool ignore_on_ref_side : {true, false}) {
    const Ranges region{{1, 2}};
    const ChannelStatistics s = ignore_on_ref_side
                                    ? plain_statistics(ref, silence, 4, region, {})
                                    : plain_statistics(ref, silence, 4, {}, region);
    EXPECT_EQ(s.wrap_arounds_ref, 1u) << ignore_on_ref_side;
    EXPECT_EQ(s.distortions_against_ref->wrap_arounds_missing, 1u) << ignore_on_ref_side;
  }
  const ChannelStatistics whole = plain_statistics(ref, silence, 4, {{0, 2}}, {});
  EXPECT_EQ(whole.wrap_arounds_ref, 1u);
  const ChannelStatistics none = plain_statistics(ref, silence, 4, {{1, 3}}, {});
  EXPECT_EQ(none.wrap_arounds_ref, 0u);
}

TEST(ChannelStatisticsTest, TimeScaledPairHasNoFramesAndNoRelativeCounts) {
  const Samples ref{0.0f, 1.0f, 0.5f};
  const Samples cut{0.0f, 1.0f, 0.25f, 1.0f};
  // frame_size 0 is accepted because the pair is time scaled. Compared positions 0 to 2 differ at
  // 2, and cut's 1.0 at position 3 lies beyond the compared length, so each side has one clipping.
  const ChannelStatistics s = statistics(ref, cut, {}, {}, 0, true);
  EXPECT_FALSE(s.non_be_frames.has_value());
  EXPECT_FALSE(s.distortions_against_ref.has_value());
  EXPECT_FALSE(s.is_bit_exact);
  EXPECT_EQ(s.first_diff, 2u);
  EXPECT_EQ(s.clippings_ref, 1u);
  EXPECT_EQ(s.clippings_cut, 1u);
  EXPECT_FALSE(s.cut_zero_only);
}

TEST(ChannelStatisticsTest, FrameSizeZeroIsAnInvariantFailure) {
  // With a non-zero frame_size and no time scaling, the same call would succeed; the check runs
  // before any sample is looked at.
  EXPECT_STATUS(compute_channel_statistics(Samples{0.0f}, Samples{0.0f}, {}, {}, 0, false),
                kInvariant, "assertion failed: frame_size != 0");
}

// Either side's list out of order is an invariant failure before any
// position is walked.
TEST(ChannelStatisticsTest, OutOfOrderRegionsAreInvariantFailures) {
  const Samples silence(10, 0.0f);
  // {2, 5} and {4, 6} overlap at 4. Both sides are tried, since each list is checked on its own.
  const Ranges out_of_order{{2, 5}, {4, 6}};
  for (const bool on_ref_side : {true, false}) {
    SCOPED_TRACE(on_ref_side);
    const Ranges none;
    EXPECT_STATUS(compute_channel_statistics(silence, silence, on_ref_side ? out_of_order : none,
                                             on_ref_side ? none : out_of_order, 4, false),
                  kInvariant, "ranges to ignore must be sorted and non-overlapping");
  }
}

}  // namespace
}  // namespace sonivex
