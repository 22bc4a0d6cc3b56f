#include "mld/library_math.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

namespace mld {
namespace {

uint64_t bits(double x) { return std::bit_cast<uint64_t>(x); }

// The entry points in use give the standard functions' bits over the whole
// range the stages pass, far beyond the probe's few arguments.
TEST(LibraryMathTest, GivesTheStandardBitsOverTheStagesRanges) {
  const LibraryMath& math = library_math();
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> exponent(-320.0, 308.0);
  std::uniform_real_distribution<double> slope(4.0, 60.0);
  std::uniform_real_distribution<double> loudness_base(0.0, 40.0);
  for (int i = 0; i < 200000; ++i) {
    const double level = std::pow(10.0, exponent(rng));
    ASSERT_EQ(bits(math.log10(level)), bits(std::log10(level))) << level;
    const double s = slope(rng);
    ASSERT_EQ(bits(math.pow(0.9218514353475774, s)), bits(std::pow(0.9218514353475774, s))) << s;
    const double x = std::pow(2.0, loudness_base(rng));  // 1 to 2^40
    ASSERT_EQ(bits(math.pow(x, 0.23)), bits(std::pow(x, 0.23))) << x;
  }
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const double level : {0.0, inf, nan}) {
    EXPECT_EQ(bits(math.log10(level)), bits(std::log10(level))) << level;
  }
  EXPECT_EQ(math.pow(0.9218514353475774, inf), 0.0);
}

double pow_one_unit_off(double x, double y) {
  return std::nextafter(std::pow(x, y), std::numeric_limits<double>::infinity());
}
double log10_one_unit_off(double x) {
  return std::nextafter(std::log10(x), std::numeric_limits<double>::infinity());
}
double standard_pow(double x, double y) { return std::pow(x, y); }
double standard_log10(double x) { return std::log10(x); }

// The probe refuses entry points that differ from the standard functions by
// as little as one unit in the last place.
TEST(LibraryMathTest, ProbeRefusesEntryPointsWithOtherDigits) {
  EXPECT_TRUE(matches_standard_math({standard_log10, standard_pow, false}));
  EXPECT_FALSE(matches_standard_math({standard_log10, pow_one_unit_off, true}));
  EXPECT_FALSE(matches_standard_math({log10_one_unit_off, standard_pow, true}));
}

}  // namespace
}  // namespace mld
