#include "sonivex_support/decimal_parse.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <system_error>
#include <vector>

namespace sonivex {
namespace {

// The exact decimal expansion of (2m + 1) × 2^(q - 1): the midpoint between
// m × 2^q and (m + 1) × 2^q, written as "<digits>e<exponent>". The digits are
// built by repeated small multiplications of a decimal digit string.
std::string exact_midpoint(uint64_t m, int q) {
  std::vector<int> digits;  // least significant first
  for (uint64_t odd = 2 * m + 1; odd != 0; odd /= 10) digits.push_back(static_cast<int>(odd % 10));
  auto multiply = [&digits](int factor) {
    int carry = 0;
    for (int& digit : digits) {
      const int value = digit * factor + carry;
      digit = value % 10;
      carry = value / 10;
    }
    for (; carry != 0; carry /= 10) digits.push_back(carry % 10);
  };
  // 2^(q-1) = 10^(q-1) ÷ 5^(q-1): for a negative power, multiply by 5s and
  // move the decimal exponent.
  int exponent = 0;
  if (q - 1 >= 0) {
    for (int i = 0; i < q - 1; ++i) multiply(2);
  } else {
    for (int i = 0; i < 1 - q; ++i) multiply(5);
    exponent = q - 1;
  }
  std::string text;
  for (size_t i = digits.size(); i-- > 0;) text.push_back(static_cast<char>('0' + digits[i]));
  return text + "e" + std::to_string(exponent);
}

uint64_t bits_of(double value) { return std::bit_cast<uint64_t>(value); }
uint32_t bits_of(float value) { return std::bit_cast<uint32_t>(value); }

struct Case {
  const char* text;
  double value;
};

// Edge cases with their known values: the format's limits, subnormals, the
// rounding of halfway values to even, long mantissas and odd layouts.
TEST(DecimalParseTest, KnownValues) {
  const double max = std::numeric_limits<double>::max();
  const double inf = std::numeric_limits<double>::infinity();
  const double min_subnormal = std::numeric_limits<double>::denorm_min();
  const Case cases[] = {
      {"0", 0.0},
      {"0000.0000e+999999999999", 0.0},
      {"1", 1.0},
      {"1.", 1.0},
      {".5", 0.5},
      {"0.1", 0.1},
      {"1e23", 1e23},
      {"8.5", 8.5},
      {"1.7976931348623157e308", max},
      {"1.7976931348623158e308", max},   // below the midpoint to infinity
      {"1.7976931348623159e308", inf},   // beyond it
      {"1e309", inf},
      {"1e999999999999999", inf},
      {"4.9406564584124654e-324", min_subnormal},
      {"2.4703282292062328e-324", min_subnormal},  // just above half of it
      {"2.4703282292062327e-324", 0.0},            // just below
      {"1e-400", 0.0},
      {"2.2250738585072011e-308", 2.2250738585072009e-308},  // largest subnormal
      {"2.2250738585072014e-308", std::numeric_limits<double>::min()},
      {"9007199254740993", 9007199254740992.0},  // 2^53 + 1: a tie, to even
      {"9007199254740995", 9007199254740996.0},  // 2^53 + 3: a tie, to even
      {"9007199254740993.00000000000000000000000000001", 9007199254740994.0},
      {"0.30000000000000004", 0.30000000000000004},
      {"123456789012345678901234567890", 1.2345678901234568e29},
      {"00000123.456000e-0002", 1.23456},
      {"1E2", 100.0},
  };
  for (const Case& c : cases) {
    const std::optional<double> parsed = parse_decimal_double(c.text);
    ASSERT_TRUE(parsed.has_value()) << c.text;
    EXPECT_EQ(bits_of(*parsed), bits_of(c.value)) << c.text;
  }
}

TEST(DecimalParseTest, RejectsWhatIsNotAnUnsignedLiteral) {
  for (const char* text : {"", ".", "e5", "1e", "1e+", "+1", "-1", "1.2.3", "1x", " 1", "1 ",
                           "inf", "nan", "0x1p3", "1e5.0"}) {
    EXPECT_FALSE(parse_decimal_double(text).has_value()) << text;
    EXPECT_FALSE(parse_decimal_float(text).has_value()) << text;
  }
}

// Exact midpoints between neighbouring doubles round to the even one; a
// midpoint with one more digit far down rounds up. Across the whole range:
// subnormals, the normal/subnormal border, large integers.
TEST(DecimalParseTest, MidpointsRoundToEven) {
  std::mt19937_64 random(7);
  const int exponents[] = {-1074, -1070, -1060, -1023, -1022, -1000, -500, -60, -52,
                           -1,    0,     1,     30,    500,   971};
  for (int q : exponents) {
    for (int i = 0; i < 6; ++i) {
      // A mantissa m with m × 2^q a double: 53 bits for normal numbers,
      // fewer below (q = -1074 is the subnormals' spacing).
      const uint64_t m = (uint64_t{1} << 52) | (random() & ((uint64_t{1} << 52) - 1));
      const uint64_t mantissa = q == -1074 ? m >> 20 : m;
      const double low = std::ldexp(static_cast<double>(mantissa), q);
      const double high = std::ldexp(static_cast<double>(mantissa + 1), q);
      if (!std::isfinite(high)) continue;
      const std::string mid = exact_midpoint(mantissa, q);
      const double even = (mantissa % 2 == 0) ? low : high;
      ASSERT_EQ(bits_of(*parse_decimal_double(mid)), bits_of(even)) << mid;
      const size_t e = mid.find('e');
      const std::string above = mid.substr(0, e) + "000000000000000000001" + "e" +
                                std::to_string(std::stoi(mid.substr(e + 1)) - 21);
      ASSERT_EQ(bits_of(*parse_decimal_double(above)), bits_of(high)) << above;
    }
  }
}

// The same for floats, whose rounding must not go through a double.
TEST(DecimalParseTest, FloatsRoundOnceFromTheDecimal) {
  EXPECT_EQ(bits_of(*parse_decimal_float("16777217")), bits_of(16777216.0f));
  EXPECT_EQ(bits_of(*parse_decimal_float("16777219")), bits_of(16777220.0f));
  // A hair above 1 + 2^-24: to double it is 1 + 2^-24, a float tie that
  // would go to 1; the exact value is above the tie.
  EXPECT_EQ(bits_of(*parse_decimal_float("1.00000005960464477539930054677")),
            bits_of(std::nextafter(1.0f, 2.0f)));
  EXPECT_EQ(bits_of(*parse_decimal_float("3.4028235e38")),
            bits_of(std::numeric_limits<float>::max()));
  EXPECT_EQ(*parse_decimal_float("3.4028236e38"), std::numeric_limits<float>::infinity());
  EXPECT_EQ(bits_of(*parse_decimal_float("1e-45")),
            bits_of(std::numeric_limits<float>::denorm_min()));
  EXPECT_EQ(bits_of(*parse_decimal_float("7e-46")), bits_of(0.0f));
  EXPECT_EQ(bits_of(*parse_decimal_float("1e-40")), bits_of(1e-40f));
}

#if defined(__cpp_lib_to_chars)

// from_chars leaves a value out of range untouched and says so; the
// parser's infinity and zero are what nearest rounding gives there.
template <typename T>
T from_chars_rounded(const std::string& text, bool above_one) {
  T value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  EXPECT_EQ(end, text.data() + text.size()) << text;
  if (error == std::errc::result_out_of_range) {
    return above_one ? std::numeric_limits<T>::infinity() : T{0};
  }
  return value;
}

// Random literals of every shape against the standard library's reader:
// random doubles and floats printed with 1 to 30 significant digits, and
// random digit strings (up to 40 digits, some very long) with random
// exponents across both formats' ranges.
TEST(DecimalParseTest, AgreesWithFromCharsBitForBit) {
  std::mt19937_64 random(2024);
  auto check = [](const std::string& text) {
    const bool above_one = std::strtod(text.c_str(), nullptr) >= 1.0;
    const std::optional<double> d = parse_decimal_double(text);
    const std::optional<float> f = parse_decimal_float(text);
    ASSERT_TRUE(d && f) << text;
    ASSERT_EQ(bits_of(*d), bits_of(from_chars_rounded<double>(text, above_one))) << text;
    ASSERT_EQ(bits_of(*f), bits_of(from_chars_rounded<float>(text, above_one))) << text;
  };
  char buffer[128];
  for (int i = 0; i < 40000; ++i) {
    const double value = std::abs(std::bit_cast<double>(random()));
    if (!std::isfinite(value)) continue;
    const int precision = static_cast<int>(random() % 30);
    std::snprintf(buffer, sizeof buffer, "%.*e", precision, value);
    check(buffer);
    const float single = std::abs(std::bit_cast<float>(static_cast<uint32_t>(random())));
    if (!std::isfinite(single)) continue;
    std::snprintf(buffer, sizeof buffer, "%.*e", precision, static_cast<double>(single));
    check(buffer);
  }
  for (int i = 0; i < 40000; ++i) {
    std::string text;
    const size_t length = 1 + random() % (i % 100 == 0 ? 900 : 40);
    for (size_t k = 0; k < length; ++k) text.push_back(static_cast<char>('0' + random() % 10));
    if (random() % 2 == 0) text.insert(random() % (text.size() + 1), ".");
    text += "e" + std::to_string(static_cast<int>(random() % 760) - 380);
    check(text);
  }
}

#else

TEST(DecimalParseTest, AgreesWithFromCharsBitForBit) {
  GTEST_SKIP() << "this standard library has no floating-point std::from_chars to compare with";
}

#endif

}  // namespace
}  // namespace sonivex
