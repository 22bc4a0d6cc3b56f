/*
 * Tests for TsmMapping: the construction checks, the lengths, the pre-to-post lookup of single
 * samples and ranges, and the detection of time-scaled frames. Most cases share one four-frame
 * mapping with a stretched, an unscaled, an empty-input and a compressed frame.
 */
#include "lib/src/tsm/mapping.h"

#include <gtest/gtest.h>

#include "support/status_testing.h"

namespace sonivex {
namespace {

// A mapping of frames that keep the invariants; a broken one fails the test
// where it is built.
TsmMapping mapping_of(std::vector<TsmFrame> frames) {
  Result<TsmMapping> mapping = TsmMapping::create(std::move(frames));
  EXPECT_OK(mapping);
  // EXPECT_OK has already recorded a failed create; the one-frame mapping returned instead only
  // lets the test go on.
  return mapping.ok() ? std::move(mapping).value()
                      : TsmMapping::create({{0, 1, 0, 1}}).value();
}

TsmMapping example_mapping() {
  // Input [0,10) stretched to 15 samples, [10,20) unscaled, an empty-input frame with output
  // [25,30), and [20,35) compressed from 15 samples to 10.
  return mapping_of({{0, 10, 0, 15}, {10, 20, 15, 25}, {20, 20, 25, 30}, {20, 35, 30, 40}});
}

TEST(TsmMappingTest, LengthsAreTheLastFrameEnds) {
  TsmMapping m = example_mapping();
  EXPECT_EQ(m.len_pre_tsm(), 35u);
  EXPECT_EQ(m.len_post_tsm(), 40u);
  EXPECT_FALSE(m.is_unscaled());
}

TEST(TsmMappingTest, PreToPostTsm) {
  TsmMapping m = example_mapping();
  struct Case {
    uint64_t x;
    uint64_t min, max;
  };
  // Stretched first frame extends forward, unscaled second frame maps one to
  // one, the empty-input frame is never an image, the compressed last frame
  // extends backward.
  const Case cases[] = {{0, 0, 5},     {5, 5, 10},    {9, 9, 14},   {10, 15, 15},
                        {19, 24, 24},  {20, 30, 30},  {21, 30, 31}, {34, 39, 39}};
  // x = 34 is offset 14 in the compressed frame: p = 44, the window starts 5 removed samples back
  // at 39, and max is clipped to out_end − 1 = 39. x = 20 skips the empty-input frame because the
  // lookup takes the last frame that shares in_begin 20.
  for (const Case& c : cases) {
    auto r = m.pre_to_post_tsm(c.x);
    ASSERT_TRUE(r.has_value()) << c.x;
    EXPECT_EQ(*r, (PostTsmRange{c.min, c.max})) << c.x;
  }
  EXPECT_FALSE(m.pre_to_post_tsm(35).has_value());
  EXPECT_FALSE(m.pre_to_post_tsm(UINT64_MAX).has_value());
}

TEST(TsmMappingTest, RangeImage) {
  TsmMapping m = example_mapping();
  // An image runs from the first sample's min to the last sample's max + 1, so x = 34 mapping to
  // 39 gives end 40. Sample 35 has no image, so [30, 36) has none either.
  EXPECT_EQ(m.range_image({0, 10}), (SampleRange{0, 15}));
  EXPECT_EQ(m.range_image({20, 35}), (SampleRange{30, 40}));
  EXPECT_FALSE(m.range_image({30, 36}).has_value());
}

TEST(TsmMappingTest, ScaledOverlap) {
  // Only the middle frame is scaled (10 input samples played as output [10, 25)). Ranges that
  // touch it overlap; ranges starting at 25 do not.
  TsmMapping m = mapping_of({{0, 10, 0, 10}, {10, 20, 10, 25}, {20, 30, 25, 35}});
  EXPECT_FALSE(m.overlaps_scaled({0, 10}));
  EXPECT_TRUE(m.overlaps_scaled({9, 11}));
  EXPECT_TRUE(m.overlaps_scaled({24, 30}));
  EXPECT_FALSE(m.overlaps_scaled({25, 35}));
  EXPECT_FALSE(m.overlaps_scaled({35, 100}));
}

TEST(TsmMappingTest, UnscaledWithDifferentFrameBoundaries) {
  EXPECT_TRUE(mapping_of({{0, 7, 0, 7}, {7, 20, 7, 20}}).is_unscaled());
  // Equality compares the frame lists, so the same unscaled timeline split at different boundaries
  // is unequal.
  EXPECT_TRUE(mapping_of({{0, 7, 0, 7}, {7, 20, 7, 20}}) == mapping_of({{0, 7, 0, 7}, {7, 20, 7, 20}}));
  EXPECT_FALSE(mapping_of({{0, 20, 0, 20}}) == mapping_of({{0, 7, 0, 7}, {7, 20, 7, 20}}));
}

TEST(TsmMappingTest, EmptyInputMappingHasNoImages) {
  TsmMapping m = mapping_of({{0, 0, 0, 1}});
  EXPECT_EQ(m.len_pre_tsm(), 0u);
  // Sample 0 lies at in_end of the only frame, so it has no image.
  EXPECT_FALSE(m.pre_to_post_tsm(0).has_value());
}

// Every broken invariant is an invariant failure with the condition's text;
// the per-frame checks are verify_tsm_frames's, which gives the same texts.
TEST(TsmMappingTest, ConstructionChecks) {
  struct Case {
    std::vector<TsmFrame> frames;
    const char* message;
    bool per_frame;  // a failure of verify_tsm_frames too
  };
  // The start checks run only in create. The per-frame checks report the frame's value as left and
  // the expected value as right, e.g. in_end 10 against the next in_begin 11.
  const Case cases[] = {
      {{}, "At least one frame must be present", false},
      {{{0, 5, 1, 6}},
       "assertion `left == right` failed: TSM mapping must start at sample 0\n  left: 1\n right: 0",
       false},
      {{{2, 5, 0, 6}},
       "assertion `left == right` failed: TSM mapping must start at sample 0\n  left: 2\n right: 0",
       false},
      {{{0, 5, 0, 5}, {5, 4, 5, 9}}, "assertion failed: frame.in_begin <= frame.in_end", true},
      {{{0, 3, 0, 0}}, "assertion failed: frame.out_begin < frame.out_end", true},
      {{{0, 10, 0, 10}, {11, 20, 10, 20}}, "assertion `left == right` failed\n  left: 10\n right: 11",
       true},
      {{{0, 10, 0, 10}, {10, 20, 12, 20}}, "assertion `left == right` failed\n  left: 10\n right: 12",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_STATUS(TsmMapping::create(c.frames), kInvariant, c.message);
    if (c.per_frame) {
      EXPECT_STATUS(verify_tsm_frames(c.frames), kInvariant, c.message);
    } else {
      EXPECT_OK(verify_tsm_frames(c.frames));
    }
  }
}

}  // namespace
}  // namespace sonivex
