/*
 * Tests evaluate_mld on small hand-made loudness matrices. It covers the frame method (neither
 * side scaled), the segmented method (cut side scaled) and the invariant failures. matrix() puts
 * nine rows of 1000 ahead of the given rows; frames counts only the given rows, so any read of the
 * leading rows would show in a result. unscaled() and scaled() build MldSides with lengths from a
 * sample count or from a mapping. evaluate_result runs with fresh trackers and copies their ranges
 * out.
 */
#include "lib/reference/whole_file_mld.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "support/status_testing.h"

namespace sonivex {
namespace {

using Frames = std::vector<std::vector<float>>;
using Ranges = std::vector<SampleRange>;
using SegmentMld = SegmentMldList;

// A hand-made loudness matrix, one row of band values per frame. The nine
// settling rows hold a value no test expects, so reading them would show.
LoudnessMatrix matrix(const Frames& frames) {
  LoudnessMatrix m;
  // With no rows, bands falls back to 1, so constant(0, 40, …) yields a one-band, zero-frame
  // matrix.
  m.bands = frames.empty() ? 1 : frames.front().size();
  m.frames = frames.size();
  m.hop = 96;
  m.data.assign(9 * m.bands, 1000.0f);
  for (const auto& row : frames) m.data.insert(m.data.end(), row.begin(), row.end());
  return m;
}

LoudnessMatrix constant(size_t frames, size_t bands, float value) {
  return matrix(Frames(frames, std::vector<float>(bands, value)));
}

MldSide unscaled(const LoudnessMatrix& m, uint64_t samples) {
  return MldSide{m, nullptr, samples, samples};
}

MldSide scaled(const LoudnessMatrix& m, const TsmMapping& mapping) {
  return MldSide{m, &mapping, mapping.len_pre_tsm(), mapping.len_post_tsm()};
}

// A mapping of frames that keep the invariants.
TsmMapping mapping_of(std::vector<TsmFrame> frames) {
  Result<TsmMapping> mapping = TsmMapping::create(std::move(frames));
  EXPECT_OK(mapping);
  return mapping.ok() ? std::move(mapping).value() : TsmMapping::create({{0, 1, 0, 1}}).value();
}

struct Evaluation {
  SegmentedMld mld;
  Ranges ignored_ref;
  Ranges ignored_cut;
};

Result<Evaluation> evaluate_result(const MldSide& ref, const MldSide& cut, bool ignore_scaled) {
  RangeTracker ignored_ref;
  RangeTracker ignored_cut;
  Result<SegmentedMld> mld = evaluate_mld(ref, cut, ignore_scaled, ignored_ref, ignored_cut);
  if (!mld.ok()) return mld.status();
  return Evaluation{std::move(mld).value(), ignored_ref.ranges(), ignored_cut.ranges()};
}

Evaluation evaluate(const MldSide& ref, const MldSide& cut, bool ignore_scaled) {
  return testing::value_or_failure(evaluate_result(ref, cut, ignore_scaled));
}

// Frame method: neither side is time-scaled.

TEST(FrameMldTest, IdenticalChannelsGiveZeros) {
  // 250 samples need ⌈250 ÷ 96⌉ = 3 frames, so three rows.
  const LoudnessMatrix m = matrix({{0.5f, 2.0f}, {1.0f, 0.0f}, {3.0f, 0.25f}});
  // The frame method ignores ignore_scaled, so both values must give the same result.
  for (const bool ignore_scaled : {false, true}) {
    const Evaluation e = evaluate(unscaled(m, 250), unscaled(m, 250), ignore_scaled);
    EXPECT_EQ(e.mld.segment_mld, (SegmentMld{0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(e.mld.max, 0.0f);
    // No frame beats zero, so f_max stays 0 and the range is the first frame.
    EXPECT_EQ(e.mld.max_range_ref, (SampleRange{0, 96}));
    EXPECT_EQ(e.mld.max_range_cut, (SampleRange{0, 96}));
    EXPECT_EQ(e.mld.avg, 0.0f);
    EXPECT_EQ(e.mld.louder, 0u);
    EXPECT_EQ(e.mld.quieter, 0u);
    EXPECT_TRUE(e.ignored_ref.empty());
    EXPECT_TRUE(e.ignored_cut.empty());
  }
}

TEST(FrameMldTest, LouderInEveryFrame) {
  // Each of 40 bands differs by 0.5, so d = 20 per frame. The cut sum of 60 exceeds the reference
  // sum of 40, so all three frames count as louder.
  const Evaluation e = evaluate(unscaled(constant(3, 40, 1.0f), 250),
                                unscaled(constant(3, 40, 1.5f), 250), false);
  EXPECT_EQ(e.mld.segment_mld, (SegmentMld{20.0f, 20.0f, 20.0f}));
  EXPECT_EQ(e.mld.louder, 3u);
  EXPECT_EQ(e.mld.quieter, 0u);
  EXPECT_EQ(e.mld.louder_pct(), 100.0f);
  EXPECT_EQ(e.mld.quieter_pct(), 0.0f);
  EXPECT_EQ(e.mld.max, 20.0f);
  EXPECT_EQ(e.mld.avg, 20.0f);
}

TEST(FrameMldTest, LargestDifferenceKeepsItsEarliestFrame) {
  // The largest difference, 3, appears in frames 1 and 2; frame 1 is kept, which gives [96, 192).
  // avg = (1 + 3 + 3 + 2) ÷ 4 = 2.25.
  const Evaluation e = evaluate(unscaled(matrix({{0}, {0}, {0}, {0}}), 384),
                                unscaled(matrix({{1}, {3}, {3}, {2}}), 384), false);
  EXPECT_EQ(e.mld.max, 3.0f);
  EXPECT_EQ(e.mld.max_range_ref, (SampleRange{96, 192}));
  EXPECT_EQ(e.mld.max_range_cut, (SampleRange{96, 192}));
  EXPECT_EQ(e.mld.avg, 2.25f);
}

TEST(FrameMldTest, EqualSumsAreNeitherLouderNorQuieter) {
  // Frame 0: both sums are 3 and d = 1 + 1 = 2, so it counts as neither. Frame 1: ref 4 against
  // cut 2, so it is quieter, with d = 2.
  const Evaluation e = evaluate(unscaled(matrix({{1, 2}, {2, 2}}), 192),
                                unscaled(matrix({{2, 1}, {1, 1}}), 192), false);
  EXPECT_EQ(e.mld.segment_mld, (SegmentMld{2.0f, 2.0f}));
  EXPECT_EQ(e.mld.louder, 0u);
  EXPECT_EQ(e.mld.quieter, 1u);
  EXPECT_EQ(e.mld.quieter_pct(), 50.0f);
}

TEST(FrameMldTest, SegmentsCoverTheShorterChannel) {
  // The frame method stops at the shorter matrix, 2 frames.
  const Evaluation e = evaluate(unscaled(constant(2, 2, 1.0f), 192),
                                unscaled(constant(3, 2, 1.0f), 288), false);
  EXPECT_EQ(e.mld.segment_mld.size(), 2u);
}

TEST(FrameMldTest, AccumulatesInSinglePrecision) {
  // 2^24 + 1 is not a float: each added 1 is lost, in the band sum of frame
  // 0 and in the total over the frames.
  const Evaluation e =
      evaluate(unscaled(matrix({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}), 288),
               unscaled(matrix({{16777216.0f, 1, 1}, {1, 0, 0}, {1, 0, 0}}), 288), false);
  EXPECT_EQ(e.mld.segment_mld, (SegmentMld{16777216.0f, 1.0f, 1.0f}));
  EXPECT_EQ(e.mld.avg, 16777216.0f / 3.0f);
}

TEST(FrameMldTest, EmptyChannelsGiveNoSegments) {
  const LoudnessMatrix empty = constant(0, 40, 0.0f);
  // Zero samples need zero frames, and the percentages must stay 0 rather than dividing by zero.
  const Evaluation e = evaluate(unscaled(empty, 0), unscaled(empty, 0), false);
  EXPECT_TRUE(e.mld.segment_mld.empty());
  EXPECT_EQ(e.mld.avg, 0.0f);
  EXPECT_EQ(e.mld.louder_pct(), 0.0f);
  EXPECT_EQ(e.mld.quieter_pct(), 0.0f);
}

// Segmented method: the signal under test is time-scaled.

TEST(SegmentedMldTest, UnscaledMappingAddsOnlyTheTails) {
  // Pre-scaling lengths 500 and 450: five segments, the last [384, 450),
  // widened to the loudness frame [384, 480).
  const TsmMapping cut_mapping = mapping_of({{0, 200, 0, 200}, {200, 450, 200, 450}});
  const LoudnessMatrix ref = constant(6, 2, 1.0f);
  const LoudnessMatrix cut = constant(5, 2, 1.0f);
  // ref covers 500 samples in 6 frames and cut 450 in 5. The five segments cover up to 480,
  // leaving [480, 500) of the reference; the cut's 450 samples are all covered.
  const Evaluation e = evaluate(unscaled(ref, 500), scaled(cut, cut_mapping), true);
  EXPECT_EQ(e.mld.segment_mld, (SegmentMld{0.0f, 0.0f, 0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(e.ignored_ref, (Ranges{{480, 500}}));
  EXPECT_TRUE(e.ignored_cut.empty());
}

TEST(SegmentedMldTest, EverySegmentScaledIgnoresBothWholeSignals) {
  // The only frame stretches 192 unscaled samples to 288. With ignore_scaled, both segments are
  // skipped and both whole signals become uncovered.
  const TsmMapping cut_mapping = mapping_of({{0, 192, 0, 288}});
  const Evaluation e =
      evaluate(unscaled(constant(2, 2, 1.0f), 192), scaled(constant(3, 2, 7.0f), cut_mapping), true);
  EXPECT_EQ(e.mld.segment_mld, (SegmentMld{std::nullopt, std::nullopt}));
  EXPECT_EQ(e.mld.max, 0.0f);
  EXPECT_EQ(e.mld.avg, 0.0f);
  EXPECT_EQ(e.mld.louder_pct(), 0.0f);
  EXPECT_EQ(e.mld.max_range_ref, (SampleRange{0, 96}));
  EXPECT_EQ(e.ignored_ref, (Ranges{{0, 192}}));
  EXPECT_EQ(e.ignored_cut, (Ranges{{0, 288}}));
}

TEST(SegmentedMldTest, StretchedSegmentAveragesOverMoreFrames) {
  // Unscaled [96, 192) is played as [96, 288): loudness frames 1 and 2.
  const TsmMapping cut_mapping = mapping_of({{0, 96, 0, 96}, {96, 192, 96, 288}});
  // Segment 0 compares 1 with 1, giving 0. Segment 1 compares ref 1 with the cut mean (2 + 4) ÷ 2
  // = 3, giving 2, and counts as louder. avg = (0 + 2) ÷ 2 = 1.
  const Evaluation e = evaluate(unscaled(matrix({{1}, {1}}), 192),
                                scaled(matrix({{1}, {2}, {4}}), cut_mapping), false);
  EXPECT_EQ(e.mld.segment_mld, (SegmentMld{0.0f, 2.0f}));
  EXPECT_EQ(e.mld.louder, 1u);
  EXPECT_EQ(e.mld.louder_pct(), 50.0f);
  EXPECT_EQ(e.mld.max, 2.0f);
  EXPECT_EQ(e.mld.max_range_ref, (SampleRange{96, 192}));
  EXPECT_EQ(e.mld.max_range_cut, (SampleRange{96, 288}));
  EXPECT_EQ(e.mld.avg, 1.0f);
  EXPECT_TRUE(e.ignored_ref.empty());
  EXPECT_TRUE(e.ignored_cut.empty());
}

TEST(SegmentedMldTest, ScaledStretchInTheMiddleBecomesIgnored) {
  // Segment 1 is stretched and is skipped under ignore_scaled. Segment 2, [192, 288), plays as
  // [288, 384): ref frame 2 = 1 against cut frame 3 = 0, so d = 1 and it counts as quieter. avg
  // and the percentage count only the two evaluated segments.
  const TsmMapping cut_mapping = mapping_of({{0, 96, 0, 96}, {96, 192, 96, 288}, {192, 288, 288, 384}});
  const Evaluation e = evaluate(unscaled(matrix({{1}, {1}, {1}}), 288),
                                scaled(matrix({{1}, {5}, {5}, {0}}), cut_mapping), true);
  EXPECT_EQ(e.mld.segment_mld, (SegmentMld{0.0f, std::nullopt, 1.0f}));
  EXPECT_EQ(e.mld.quieter, 1u);
  EXPECT_EQ(e.mld.quieter_pct(), 50.0f);
  EXPECT_EQ(e.mld.avg, 0.5f);
  EXPECT_EQ(e.mld.max_range_ref, (SampleRange{192, 288}));
  EXPECT_EQ(e.mld.max_range_cut, (SampleRange{288, 384}));
  EXPECT_EQ(e.ignored_ref, (Ranges{{96, 192}}));
  EXPECT_EQ(e.ignored_cut, (Ranges{{96, 288}}));
}

TEST(SegmentedMldTest, ScaledReferenceSkipsSegmentsToo) {
  // Here the reference side stretches segment 1, and that alone is enough to skip the segment
  // under ignore_scaled.
  const TsmMapping ref_mapping = mapping_of({{0, 96, 0, 96}, {96, 192, 96, 288}});
  const TsmMapping cut_mapping = mapping_of({{0, 192, 0, 192}});
  const Evaluation e = evaluate(scaled(constant(3, 1, 1.0f), ref_mapping),
                                scaled(constant(2, 1, 1.0f), cut_mapping), true);
  EXPECT_EQ(e.mld.segment_mld, (SegmentMld{0.0f, std::nullopt}));
  EXPECT_EQ(e.ignored_ref, (Ranges{{96, 288}}));
  EXPECT_EQ(e.ignored_cut, (Ranges{{96, 192}}));
}

TEST(SegmentedMldTest, CompressedSegmentSharesLoudnessFrames) {
  // Unscaled [0, 192) is played as [0, 96): both segments read frame 0.
  const TsmMapping cut_mapping = mapping_of({{0, 192, 0, 96}});
  const Evaluation e = evaluate(unscaled(matrix({{1}, {3}}), 192),
                                scaled(matrix({{2}}), cut_mapping), false);
  EXPECT_EQ(e.mld.segment_mld, (SegmentMld{1.0f, 1.0f}));
  EXPECT_EQ(e.mld.louder, 1u);
  EXPECT_EQ(e.mld.quieter, 1u);
  EXPECT_EQ(e.mld.max_range_ref, (SampleRange{0, 96}));
  EXPECT_EQ(e.mld.max_range_cut, (SampleRange{0, 96}));
}

// Inconsistent inputs are invariant failures with the failed condition.
TEST(MldTest, InvariantFailures) {
  // Each case breaks one rule. A matrix has fewer frames than ⌈samples ÷ 96⌉, the bands or the hop
  // differ, or only the reference has a mapping. Or the cut side claims 288 unscaled samples while
  // its mapping holds 192. Or the mapping plays 288 samples while the stated post length of 192
  // lets a two-frame matrix pass the shape check.
  const TsmMapping cut_mapping = mapping_of({{0, 192, 0, 192}});
  const TsmMapping long_mapping = mapping_of({{0, 288, 0, 288}});
  const LoudnessMatrix two = constant(2, 1, 0.0f);
  const LoudnessMatrix three = constant(3, 1, 0.0f);
  const LoudnessMatrix two_wide = constant(2, 2, 0.0f);
  LoudnessMatrix two_other_hop = constant(2, 1, 0.0f);
  two_other_hop.hop = 48;
  struct Case {
    const char* name;
    MldSide ref;
    MldSide cut;
    std::string message;
  };
  const Case cases[] = {
      {"reference frames", unscaled(two, 250), unscaled(three, 250),
       "assertion `left == right` failed: The reference loudness frames must cover the "
       "post-scaled audio\n  left: 2\n right: 3"},
      {"frames under test", unscaled(three, 250), unscaled(two, 250),
       "assertion `left == right` failed: The loudness frames under test must cover the "
       "post-scaled audio\n  left: 2\n right: 3"},
      {"bands", unscaled(two, 192), unscaled(two_wide, 192),
       "assertion `left == right` failed: Both loudness matrices must have the same number of "
       "bands\n  left: 1\n right: 2"},
      {"hop", unscaled(two, 192), unscaled(two_other_hop, 192),
       "assertion `left == right` failed: Both loudness matrices must have the same hop\n"
       "  left: 96\n right: 48"},
      {"mapping on the reference alone", scaled(two, cut_mapping), unscaled(two, 192),
       "not implemented"},
      // The side under test claims more unscaled signal than its mapping holds.
      {"no image", unscaled(three, 288), MldSide{two, &cut_mapping, 288, 192},
       "unscaled segment has no image under test"},
      // Its mapping plays more than the matrix covers: a segment would read a
      // frame beyond the matrix.
      {"frame beyond the matrix", unscaled(three, 288), MldSide{two, &long_mapping, 288, 192},
       "assertion failed: frame < self.frames"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_STATUS(evaluate_result(c.ref, c.cut, false), kInvariant, c.message);
  }
}

}  // namespace
}  // namespace sonivex
