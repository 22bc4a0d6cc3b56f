#include "lib/src/fixed_notation.h"

#include <gtest/gtest.h>

#include <limits>

namespace sonivex {
namespace {

TEST(FixedNotationTest, RoundsTheExactValue) {
  struct Case {
    float value;
    int decimals;
    const char* text;
  };
  const Case cases[] = {
      {0.0f, 1, "0.0"},
      {1.5f, 1, "1.5"},
      {0.25f, 1, "0.2"},    // exact tie, to even
      {0.75f, 1, "0.8"},    // exact tie, to even
      {0.125f, 2, "0.12"},  // exact tie, to even
      {0.35f, 1, "0.3"},    // 0.3499999940...: below the tie
      {0.55f, 1, "0.6"},    // 0.5500000119...: above the tie
      {0.45f, 1, "0.4"},    // 0.4499999880...: below the tie
      {1.0f / 48000.0f * 1000.0f, 3, "0.021"},
      {100.0f, 2, "100.00"},
      {-0.04f, 1, "-0.0"},
      {3e38f, 1, "300000000549775575777803994281145270272.0"},
  };
  for (const Case& c : cases) EXPECT_EQ(format_fixed(c.value, c.decimals), c.text) << c.value;
}

TEST(FixedNotationTest, NonFiniteValues) {
  EXPECT_EQ(format_fixed(std::numeric_limits<float>::quiet_NaN(), 1), "NaN");
  EXPECT_EQ(format_fixed(std::numeric_limits<float>::infinity(), 3), "inf");
  EXPECT_EQ(format_fixed(-std::numeric_limits<float>::infinity(), 2), "-inf");
}

}  // namespace
}  // namespace sonivex
