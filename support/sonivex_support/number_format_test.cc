/*
 * Checks format_shortest against fixed tables of float and double texts, and by round trips of
 * random bit patterns. Each random pattern is formatted, checked to hold no exponent, and read
 * back through the project's decimal reader, which must give the same value and the same sign.
 * read_back strips a leading minus before the reader sees the text and negates afterwards, so the
 * reader only gets unsigned text. The precision test shows that the same value gives a longer text
 * once it is widened to double.
 */
#include "sonivex_support/number_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <type_traits>

#include "sonivex_support/decimal_parse.h"

namespace sonivex {
namespace {

TEST(FormatShortestTest, Float) {
  struct Case {
    float value;
    const char* text;
  };
  const Case cases[] = {
      {0.0f, "0"},
      {-0.0f, "-0"},
      {20.0f, "20"},
      {0.1f, "0.1"},
      {1.5f, "1.5"},
      {-2.25f, "-2.25"},
      {1e-7f, "0.0000001"},
      {1.25e-7f, "0.000000125"},
      {16777216.0f, "16777216"},
      {16777217.0f, "16777216"},  // not representable: rounds to 2^24
      {1e10f, "10000000000"},
      {3e38f, "300000000000000000000000000000000000000"},
      {std::numeric_limits<float>::max(), "340282350000000000000000000000000000000"},
      {std::numeric_limits<float>::denorm_min(),
       "0.000000000000000000000000000000000000000000001"},
      {0.3f, "0.3"},
      {123.456f, "123.456"},
      {std::nanf(""), "NaN"},
      {-std::nanf(""), "NaN"},
      {std::numeric_limits<float>::infinity(), "inf"},
      {-std::numeric_limits<float>::infinity(), "-inf"},
  };
  // The expected text is streamed as the failure note, so a failing row names itself.
  for (const Case& c : cases) EXPECT_EQ(format_shortest(c.value), c.text) << c.text;
}

TEST(FormatShortestTest, Double) {
  struct Case {
    double value;
    std::string text;
  };
  const Case cases[] = {
      {0.0, "0"},
      {-0.0, "-0"},
      {20.0, "20"},
      {20.5, "20.5"},
      {0.125, "0.125"},
      {1.5, "1.5"},
      {0.1, "0.1"},
      {0.1 + 0.2, "0.30000000000000004"},
      {1e-7, "0.0000001"},
      {1e21, "1000000000000000000000"},
      {123456789012345680.0, "123456789012345680"},
      {9007199254740993.0, "9007199254740992"},
      {-1e-300, "-0." + std::string(299, '0') + "1"},
      {std::nan(""), "NaN"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
  };
  for (const Case& c : cases) EXPECT_EQ(format_shortest(c.value), c.text) << c.text;
}

// The float value 0.1f is 0.100000001490116...: as a double it needs all
// the digits that tell it apart from neighbouring doubles.
TEST(FormatShortestTest, PrecisionFollowsTheType) {
  EXPECT_EQ(format_shortest(0.1f), "0.1");
  EXPECT_EQ(format_shortest(static_cast<double>(0.1f)), "0.10000000149011612");
}

// Read back by the project's own decimal reader (held to from_chars in its
// tests), so that this runs where from_chars reads no floating point.
template <typename T>
T read_back(std::string text) {
  // The minus is removed here and put back by negation, so "-0" reads back as a zero with its sign
  // bit set.
  const bool negative = !text.empty() && text.front() == '-';
  if (negative) text.erase(0, 1);
  T value{};
  if constexpr (std::is_same_v<T, float>) {
    // A text the reader rejects becomes -1 before the sign is applied.
    value = parse_decimal_float(text).value_or(T{-1});
  } else {
    value = parse_decimal_double(text).value_or(T{-1});
  }
  return negative ? -value : value;
}

template <typename T, typename Bits>
void expect_round_trip_of_random_bit_patterns() {
  // The seed is fixed, so every run draws the same 20000 patterns and a failure repeats.
  std::mt19937_64 random(12345);
  for (int i = 0; i < 20000; ++i) {
    // For float the 64-bit draw is cut to 32 bits, so every pattern can occur, including
    // subnormals and both zeros.
    const Bits bits = static_cast<Bits>(random());
    T value;
    std::memcpy(&value, &bits, sizeof value);
    // NaN never compares equal to itself, and NaN and the infinities are covered by the tables
    // above.
    if (!std::isfinite(value)) continue;
    const std::string text = format_shortest(value);
    ASSERT_EQ(text.find_first_of("eE"), std::string::npos) << text;
    ASSERT_EQ(read_back<T>(text), value) << text;
    // Equality cannot tell -0 from 0, so the sign bit is compared on its own.
    ASSERT_EQ(std::signbit(read_back<T>(text)), std::signbit(value)) << text;
  }
}

TEST(FormatShortestTest, RandomValuesReadBackExactly) {
  expect_round_trip_of_random_bit_patterns<float, uint32_t>();
  expect_round_trip_of_random_bit_patterns<double, uint64_t>();
}

}  // namespace
}  // namespace sonivex
