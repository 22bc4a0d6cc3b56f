/*
 * Tests the integer and float parsers of number_parse.h through tables of texts and expected
 * outcomes. outcome turns a result into either std::to_string of its value or its error message,
 * so one column can hold both kinds of expectation. Floats are compared by bit pattern in
 * expect_parses_to, so the sign of a zero and exact rounding count. Each decimal case runs through
 * both parse_f64 and parse_f32, and the float expectation is converted from the double one. NaN
 * results are checked with isnan, since their bits are not fixed.
 */
#include "sonivex_support/number_parse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace sonivex {
namespace {

// The reason texts are written out here rather than taken from the header constants, so a changed
// message in the header makes these tests fail.
constexpr const char* kEmptyInt = "cannot parse integer from empty string";
constexpr const char* kDigit = "invalid digit found in string";
constexpr const char* kLarge = "number too large to fit in target type";
constexpr const char* kSmall = "number too small to fit in target type";
constexpr const char* kEmptyFloat = "cannot parse float from empty string";
constexpr const char* kFloat = "invalid float literal";

template <typename T>
std::string outcome(const Result<T>& result) {
  if (!result.ok()) return result.status().message();
  // For integers, to_string gives the plain decimal text that the cases expect.
  return std::to_string(result.value());
}

TEST(ParseIntegerTest, Unsigned32) {
  struct Case {
    const char* text;
    std::string expected;  // the value, or the reason text
  };
  const Case cases[] = {
      {"0", "0"},
      {"20", "20"},
      {"+20", "20"},
      {"0020", "20"},
      {"4294967295", "4294967295"},
      {"+4294967295", "4294967295"},
      {"00000000004294967295", "4294967295"},
      {"", kEmptyInt},
      {"+", kDigit},
      {"-", kDigit},
      {"-5", kDigit},
      {"-0", kDigit},
      {"++5", kDigit},
      {" 5", kDigit},
      {"5 ", kDigit},
      {"1_000", kDigit},
      {"0x10", kDigit},
      {"2.0", kDigit},
      {"1e3", kDigit},
      {"\xd9\xa3", kDigit},  // ARABIC-INDIC DIGIT THREE is not a decimal digit here
      {"4294967296", kLarge},
      {"99999999999999999999999", kLarge},
      // Read left to right: the first fault decides.
      {"99999999999x", kLarge},
      {"4294967295x", kDigit},
      {"x99999999999", kDigit},
  };
  // The text is quoted in the note so that cases with blanks, such as " 5", stay visible.
  for (const Case& c : cases) {
    EXPECT_EQ(outcome(parse_u32(c.text)), c.expected) << '"' << c.text << '"';
  }
}

TEST(ParseIntegerTest, Unsigned64Bounds) {
  EXPECT_EQ(outcome(parse_u64("18446744073709551615")), "18446744073709551615");
  // This is one more than 2^64 - 1.
  EXPECT_EQ(outcome(parse_u64("18446744073709551616")), kLarge);
}

TEST(ParseIntegerTest, SignedTypesAcceptMinusAndReportBothOverflows) {
  // A negative value is built by subtracting digits, so -2147483648 parses without ever holding
  // +2147483648.
  EXPECT_EQ(outcome(parse_integer<int32_t>("-2147483648")), "-2147483648");
  EXPECT_EQ(outcome(parse_integer<int32_t>("2147483647")), "2147483647");
  EXPECT_EQ(outcome(parse_integer<int32_t>("-2147483649")), kSmall);
  EXPECT_EQ(outcome(parse_integer<int32_t>("2147483648")), kLarge);
  EXPECT_EQ(outcome(parse_integer<int32_t>("-")), kDigit);
  // Only one sign is stripped, so the second '-' counts as an invalid digit.
  EXPECT_EQ(outcome(parse_integer<int32_t>("--1")), kDigit);
  EXPECT_EQ(outcome(parse_integer<int64_t>("-9223372036854775808")), "-9223372036854775808");
  EXPECT_EQ(outcome(parse_integer<int64_t>("-9223372036854775809")), kSmall);
}

template <typename T>
uint64_t bits_of(T value) {
  uint64_t bits = 0;
  // Only the first sizeof value bytes are filled and the rest stay zero, so each width is compared
  // in its own bits.
  std::memcpy(&bits, &value, sizeof value);
  return bits;
}

// Compares bit patterns, so that the sign of a zero and exact rounding count.
template <typename T>
void expect_parses_to(const Result<T>& result, T expected, const char* text) {
  ASSERT_TRUE(result.ok()) << '"' << text << "\": " << result.status().message();
  // Bits are compared rather than values, since 0.0 == -0.0.
  EXPECT_EQ(bits_of(result.value()), bits_of(expected))
      << '"' << text << "\" gave " << result.value();
}

TEST(ParseFloatTest, DecimalLiterals) {
  struct Case {
    const char* text;
    double value;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {"0", 0.0},         {"-0", -0.0},       {"+0.0", 0.0},      {"92", 92.0},
      {"0.5", 0.5},       {"+0.5", 0.5},      {"-0.5", -0.5},     {".5", 0.5},
      {"5.", 5.0},        {"-.5", -0.5},      {"1e3", 1000.0},    {"1E3", 1000.0},
      {"1e+3", 1000.0},   {"1e-3", 0.001},    {"2.5e-1", 0.25},   {"007.50", 7.5},
      {"1e0000000000000000000000001", 10.0},  {"0e99999999999999999999", 0.0},
      {"1e400", inf},     {"-1e400", -inf},   {"1e-400", 0.0},    {"-1e-400", -0.0},
      {"0.000000001e-99999999999999999999", 0.0},
      {"100000000000000000000000000000e99999999999999999999", inf},
  };
  for (const Case& c : cases) {
    expect_parses_to(parse_f64(c.text), c.value, c.text);
    // Converting the double expectation works for these rows: each converts to the float that the
    // text should give, 1e400 stays infinite, and -0.0 keeps its sign.
    expect_parses_to(parse_f32(c.text), static_cast<float>(c.value), c.text);
  }
}

TEST(ParseFloatTest, RoundsOnceToTheTargetPrecision) {
  // Halfway cases round to the even neighbour.
  expect_parses_to(parse_f32("16777217"), 16777216.0f, "16777217");
  // 16777219 lies halfway between 16777218 and 16777220, and 16777220 has the even mantissa, so it
  // wins.
  expect_parses_to(parse_f32("16777219"), 16777220.0f, "16777219");
  // Just above halfway between 1 and the next float: rounds up. Rounding to
  // double first would land exactly on the halfway point and then down to 1.
  const char* text = "1.00000005960464477539062500000000001";
  expect_parses_to(parse_f32(text), std::nextafter(1.0f, 2.0f), text);
  expect_parses_to(parse_f64("0.1"), 0.1, "0.1");
  expect_parses_to(parse_f32("0.1"), 0.1f, "0.1");
}

TEST(ParseFloatTest, RangeLimitsOfFloat) {
  const float max = std::numeric_limits<float>::max();
  const float inf = std::numeric_limits<float>::infinity();
  const float smallest = std::numeric_limits<float>::denorm_min();
  expect_parses_to(parse_f32("3.4028235e38"), max, "3.4028235e38");
  // 3.4028236e38 is past the halfway point above the largest float, so it rounds to infinity
  // rather than to max.
  expect_parses_to(parse_f32("3.4028236e38"), inf, "3.4028236e38");
  expect_parses_to(parse_f32("1e39"), inf, "1e39");
  expect_parses_to(parse_f32("1.4e-45"), smallest, "1.4e-45");
  // Half of denorm_min is about 7.0065e-46. 7.1e-46 is above that and rounds up, while 7e-46 is
  // below it and rounds to zero.
  expect_parses_to(parse_f32("7.1e-46"), smallest, "7.1e-46");
  expect_parses_to(parse_f32("7e-46"), 0.0f, "7e-46");
  expect_parses_to(parse_f32("-7e-46"), -0.0f, "-7e-46");
  // 1e39 overflows a float but fits a double.
  expect_parses_to(parse_f64("1e39"), 1e39, "1e39");
  expect_parses_to(parse_f64("4.9e-324"), std::numeric_limits<double>::denorm_min(), "4.9e-324");
}

// The words infinity and not-a-number are accepted in any case, with a sign.
TEST(ParseFloatTest, InfinityAndNanWords) {
  const double inf = std::numeric_limits<double>::infinity();
  for (const char* text : {"inf", "INF", "Inf", "+inf", "infinity", "Infinity", "+INFINITY"}) {
    expect_parses_to(parse_f64(text), inf, text);
    expect_parses_to(parse_f32(text), static_cast<float>(inf), text);
  }
  for (const char* text : {"-inf", "-Infinity"}) expect_parses_to(parse_f64(text), -inf, text);
  for (const char* text : {"nan", "NaN", "NAN", "+nan", "-nan"}) {
    // The check on ok() comes first, because value() is only read from a successful result.
    ASSERT_TRUE(parse_f64(text).ok()) << text;
    EXPECT_TRUE(std::isnan(parse_f64(text).value())) << text;
    ASSERT_TRUE(parse_f32(text).ok()) << text;
    EXPECT_TRUE(std::isnan(parse_f32(text).value())) << text;
  }
}

TEST(ParseFloatTest, RejectedTexts) {
  struct Case {
    const char* text;
    const char* reason;
  };
  // Both widths share one grammar, so each text must give the same reason from either parser. Only
  // the whole words are accepted, so "infin", "infinite" and "nan(1)" fail.
  const Case cases[] = {
      {"", kEmptyFloat}, {"+", kFloat},        {"-", kFloat},       {".", kFloat},
      {"+.", kFloat},    {"e5", kFloat},       {".e5", kFloat},     {"1e", kFloat},
      {"1e+", kFloat},   {"1e-", kFloat},      {"1.5.2", kFloat},   {"--1", kFloat},
      {"+-1", kFloat},   {" 1", kFloat},       {"1 ", kFloat},      {"1,5", kFloat},
      {"1_0", kFloat},   {"0x1p3", kFloat},    {"1f", kFloat},      {"infin", kFloat},
      {"infinite", kFloat}, {"nan(1)", kFloat}, {"in", kFloat},     {"x", kFloat},
      {"1e5.0", kFloat}, {"1d5", kFloat},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(outcome(parse_f64(c.text)), c.reason) << '"' << c.text << '"';
    EXPECT_EQ(outcome(parse_f32(c.text)), c.reason) << '"' << c.text << '"';
  }
}

}  // namespace
}  // namespace sonivex
