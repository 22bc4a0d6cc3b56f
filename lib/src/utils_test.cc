/*
 * Tests that sample counts become whole microseconds and that format_duration picks its unit and
 * trims fraction zeros.
 */
#include "lib/src/utils.h"

#include <gtest/gtest.h>

namespace sonivex {
namespace {

TEST(DurationTest, SampleCountsAt48kHz) {
  struct Case {
    uint64_t samples;
    const char* text;
  };
  // For example, 959 samples are 959·10^6/48000 = 19979.17 µs, cut to 19979, giving "19.979ms";
  // 48001 samples are 1000020 µs, giving "1.00002s".
  const Case cases[] = {
      {0, "0ns"},        {1, "20\u00b5s"},   {3, "62\u00b5s"},   {48, "1ms"},
      {72, "1.5ms"},     {960, "20ms"},      {959, "19.979ms"},  {2399, "49.979ms"},
      {2880, "60ms"},    {48000, "1s"},      {96000, "2s"},      {48960, "1.02s"},
      {48001, "1.00002s"},
  };
  for (const Case& c : cases) {
    auto d = samples_to_duration(c.samples, 48000);
    ASSERT_TRUE(d.has_value());
    EXPECT_EQ(format_duration(*d), c.text) << c.samples << " samples";
  }
}

TEST(DurationTest, SubMicrosecondRemainderIsDropped) {
  // 1 sample at 48 kHz is 20.83 µs: whole microseconds only.
  EXPECT_EQ(samples_to_duration(1, 48000)->micros, 20u);
  EXPECT_EQ(format_duration(Duration{1}), "1\u00b5s");
  EXPECT_EQ(format_duration(Duration{1001}), "1.001ms");
}

TEST(DurationTest, ZeroSampleRateHasNoDuration) {
  EXPECT_FALSE(samples_to_duration(100, 0).has_value());
}

TEST(DurationTest, HugeCountsDoNotOverflow) {
  const uint64_t max = UINT64_MAX;
  // UINT64_MAX × 10^6 needs a 128-bit intermediate before dividing back to UINT64_MAX.
  EXPECT_EQ(samples_to_duration(max, 1000000)->micros, max);
}

}  // namespace
}  // namespace sonivex
