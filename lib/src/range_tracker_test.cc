/*
 * Checks RangeTracker::add against a table of cases. Each case builds its before ranges by adds,
 * asserts they come back unchanged, adds one range and compares the result. A second test chains
 * adds, ending with a range that ends at the largest 64-bit value.
 */
#include "lib/src/range_tracker.h"

#include <gtest/gtest.h>

namespace sonivex {
namespace {

using Ranges = std::vector<SampleRange>;

TEST(RangeTrackerTest, AddMergesOverlappingAndTouchingRanges) {
  struct Case {
    const char* name;
    Ranges before;
    SampleRange added;
    Ranges after;
  };
  // In "bridging touch", [20, 30) touches [10, 20) at 20 and [30, 40) at 30, so all three merge
  // into [10, 40).
  const Case cases[] = {
      {"empty range", {{10, 20}}, {5, 5}, {{10, 20}}},
      {"reversed range", {{10, 20}}, {7, 3}, {{10, 20}}},
      {"into empty", {}, {10, 20}, {{10, 20}}},
      {"touching at end", {{10, 20}}, {20, 30}, {{10, 30}}},
      {"touching at start", {{10, 30}}, {0, 10}, {{0, 30}}},
      {"disjoint before", {{10, 20}}, {0, 5}, {{0, 5}, {10, 20}}},
      {"disjoint after", {{10, 20}}, {25, 26}, {{10, 20}, {25, 26}}},
      {"disjoint between", {{10, 20}, {30, 40}}, {22, 28}, {{10, 20}, {22, 28}, {30, 40}}},
      {"inside", {{10, 20}}, {15, 16}, {{10, 20}}},
      {"spanning two", {{10, 20}, {30, 40}}, {5, 35}, {{5, 40}}},
      {"covering all", {{10, 20}, {30, 40}}, {0, 100}, {{0, 100}}},
      {"from inside over one", {{10, 20}, {30, 40}, {60, 70}}, {12, 50}, {{10, 50}, {60, 70}}},
      {"bridging touch", {{10, 20}, {30, 40}}, {20, 30}, {{10, 40}}},
  };
  for (const Case& c : cases) {
    RangeTracker tracker;
    for (const SampleRange& r : c.before) tracker.add(r.start, r.end);
    // Every before list is already sorted and non-touching, so adding its ranges one by one must
    // reproduce it exactly, or the case's premise is wrong.
    ASSERT_EQ(tracker.ranges(), c.before) << c.name;
    tracker.add(c.added.start, c.added.end);
    EXPECT_EQ(tracker.ranges(), c.after) << c.name;
  }
}

TEST(RangeTrackerTest, SequenceOfAddsKeepsInvariants) {
  RangeTracker tracker;
  tracker.add(10, 20);
  tracker.add(20, 30);
  EXPECT_EQ(tracker.ranges(), (Ranges{{10, 30}}));
  tracker.add(0, 10);
  EXPECT_EQ(tracker.ranges(), (Ranges{{0, 30}}));
  // A range ending at UINT64_MAX must be kept apart from [0, 30) and stored after it.
  tracker.add(UINT64_MAX - 1, UINT64_MAX);
  EXPECT_EQ(tracker.ranges(), (Ranges{{0, 30}, {UINT64_MAX - 1, UINT64_MAX}}));
}

}  // namespace
}  // namespace sonivex
