/*
 * Tests the ignore walk against hand-built lists. It checks which positions are flagged when asked
 * one by one or with jumps, that next_change steps from boundary to boundary, and that
 * check_ranges accepts sorted, disjoint lists and rejects the others.
 */
#include "lib/src/ignore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "support/status_testing.h"

namespace sonivex {
namespace {

using Ranges = std::vector<SampleRange>;

// Asks every position from 0 to length - 1 in increasing order, as the walk requires, and collects
// those that are flagged.
std::vector<uint64_t> ignored_positions(const Ranges& ranges, uint64_t length) {
  IgnoreWalk walk(ranges);
  std::vector<uint64_t> ignored;
  for (uint64_t i = 0; i < length; ++i) {
    if (walk.is_ignored(i)) ignored.push_back(i);
  }
  return ignored;
}

TEST(IgnoreWalkTest, FlagsPositionsInsideRanges) {
  struct Case {
    const char* name;
    Ranges ranges;
    uint64_t length;
    std::vector<uint64_t> ignored;
  };
  // With touching ranges, position 3 passes {1,3}, whose end is not above 3, and lands in {3,4},
  // so 1, 2 and 3 follow with no gap.
  const Case cases[] = {
      {"two ranges, the second beyond the signal", {{2, 4}, {8, 20}}, 10, {2, 3, 8, 9}},
      {"empty list", {}, 10, {}},
      {"touching ranges", {{1, 3}, {3, 4}}, 6, {1, 2, 3}},
      {"range at the start", {{0, 2}}, 4, {0, 1}},
      {"range past the signal", {{12, 20}}, 10, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ignored_positions(c.ranges, c.length), c.ignored) << c.name;
  }
}

TEST(IgnoreWalkTest, PositionsMaySkipWholeRanges) {
  const Ranges ranges{{2, 4}, {6, 7}, {10, 12}};
  IgnoreWalk walk(ranges);
  EXPECT_FALSE(walk.is_ignored(0));
  // Jumping from 0 to 11 moves past {2,4} and {6,7} in a single call, since both end at or before
  // 11.
  EXPECT_TRUE(walk.is_ignored(11));
  EXPECT_FALSE(walk.is_ignored(12));
}

// Jumping from change to change visits every range boundary (an empty
// range's too) and skips the positions between them.
TEST(IgnoreWalkTest, NextChangeLeadsFromBoundaryToBoundary) {
  const Ranges ranges{{0, 2}, {2, 3}, {5, 5}, {7, 9}};
  IgnoreWalk walk(ranges);
  std::vector<std::pair<uint64_t, bool>> runs;  // (start, ignored)
  for (uint64_t position = 0; position < 12;) {
    runs.emplace_back(position, walk.is_ignored(position));
    // Clamping to 12 ends the loop after position 9, where next_change gives UINT64_MAX. The empty
    // range {5,5} makes 5 the start of a run that stays unignored.
    position = std::min<uint64_t>(walk.next_change(position), 12);
  }
  const std::vector<std::pair<uint64_t, bool>> expected{
      {0, true}, {2, true}, {3, false}, {5, false}, {7, true}, {9, false}};
  EXPECT_EQ(runs, expected);
  EXPECT_EQ(walk.next_change(10), UINT64_MAX);
}

// The walk's precondition is checked on its own: sorted, disjoint lists
// (touching and empty ranges included) pass, others are invariant failures.
TEST(IgnoreWalkTest, CheckRanges) {
  for (const Ranges& ranges : {Ranges{}, Ranges{{2, 4}}, Ranges{{1, 3}, {3, 4}},
                               Ranges{{0, 2}, {2, 3}, {5, 5}, {7, 9}}}) {
    EXPECT_OK(IgnoreWalk::check_ranges(ranges));
  }
  for (const Ranges& ranges : {Ranges{{2, 4}, {3, 6}}, Ranges{{5, 6}, {1, 2}},
                               Ranges{{0, 2}, {4, 8}, {6, 7}}}) {
    EXPECT_STATUS(IgnoreWalk::check_ranges(ranges), kInvariant,
                  "ranges to ignore must be sorted and non-overlapping");
  }
}

}  // namespace
}  // namespace sonivex
