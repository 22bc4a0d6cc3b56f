#include "lib/src/checked_math.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace sonivex {
namespace {

constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();

// Known products and quotients at the edges of 64 and 128 bits, through the
// portable versions and through the ones this compiler uses.
TEST(CheckedMathTest, KnownWideProductsAndQuotients) {
  struct Case {
    uint64_t a, b, d;
    Uint128 product, quotient;
  };
  const Case cases[] = {
      {0, kMax, 1, {0, 0}, {0, 0}},
      {kMax, kMax, 1, {kMax - 1, 1}, {kMax - 1, 1}},
      {kMax, kMax, kMax, {kMax - 1, 1}, {0, kMax}},
      {uint64_t{1} << 32, uint64_t{1} << 32, 3, {1, 0}, {0, 0x5555555555555555u}},
      {18446744073709551557u, 48000, 1000, {47999, 18446744073706719616u}, {47, 18446744073709548784u}},
      {1u << 20, 1000000, 48000, {0, 1048576000000}, {0, 21845333}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(portable::multiply(c.a, c.b), c.product) << c.a << " " << c.b;
    EXPECT_EQ(multiply_wide(c.a, c.b), c.product) << c.a << " " << c.b;
    EXPECT_EQ(portable::divide(c.product, c.d), c.quotient) << c.a << " " << c.b;
    EXPECT_EQ(multiply_divide(c.a, c.b, c.d), c.quotient) << c.a << " " << c.b;
  }
  EXPECT_EQ(multiply_divide_fits(kMax, kMax, kMax), kMax);
  EXPECT_EQ(multiply_divide_fits(kMax, 48000, 1000), std::nullopt);
}

// The portable wide arithmetic checked against the quotient identity
// q × d + r = n with r < d, and against the compiler's 128-bit type where
// there is one, on random operands of every size.
TEST(CheckedMathTest, PortableWideArithmeticMatchesTheCompilers) {
  std::mt19937_64 random(99);
  for (int i = 0; i < 200000; ++i) {
    const uint64_t a = random() >> (random() % 64);
    const uint64_t b = random() >> (random() % 64);
    const uint64_t d = (random() >> (random() % 64)) | 1u;
    const Uint128 product = portable::multiply(a, b);
    const Uint128 quotient = portable::divide(product, d);
    // q × d + r == n: the low product of q.low × d plus the high parts.
    const Uint128 low_part = portable::multiply(quotient.low, d);
    const Uint128 high_part = portable::multiply(quotient.high, d);
    ASSERT_EQ(high_part.high, 0u);
    Uint128 back{low_part.high + high_part.low, low_part.low};
    ASSERT_TRUE(back.high < product.high || (back.high == product.high && back.low <= product.low));
    const uint64_t remainder = product.low - back.low;  // < d, so it fits in 64 bits
    ASSERT_LT(remainder, d);
#ifdef SONIVEX_HAS_INT128
    const unsigned __int128 wide = static_cast<unsigned __int128>(a) * b;
    ASSERT_EQ(product.high, static_cast<uint64_t>(wide >> 64));
    ASSERT_EQ(product.low, static_cast<uint64_t>(wide));
    ASSERT_EQ(quotient.high, static_cast<uint64_t>((wide / d) >> 64));
    ASSERT_EQ(quotient.low, static_cast<uint64_t>(wide / d));
#endif
    ASSERT_EQ(multiply_wide(a, b), product);
    ASSERT_EQ(multiply_divide(a, b, d), quotient);
  }
}

// Sums and products that fit and those that do not, signed and unsigned,
// the portable versions and the ones in use: the same verdict and the same
// wrapped-around value.
TEST(CheckedMathTest, OverflowChecksAgree) {
  constexpr int64_t kMaxSigned = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMinSigned = std::numeric_limits<int64_t>::min();
  struct Signed {
    int64_t a, b;
    bool fits;
  };
  const Signed sums[] = {{kMaxSigned, 0, true},  {kMaxSigned, 1, false}, {kMinSigned, -1, false},
                         {kMinSigned, kMaxSigned, true}, {-5, 3, true}, {kMaxSigned, kMaxSigned, false}};
  for (const Signed& c : sums) {
    int64_t fast = 0, slow = 0;
    EXPECT_EQ(add_fits(c.a, c.b, fast), c.fits) << c.a << " + " << c.b;
    EXPECT_EQ(portable::add(c.a, c.b, slow), c.fits) << c.a << " + " << c.b;
    EXPECT_EQ(fast, slow) << c.a << " + " << c.b;
  }
  std::mt19937_64 random(5);
  for (int i = 0; i < 100000; ++i) {
    const uint64_t a = random() >> (random() % 64);
    const uint64_t b = random() >> (random() % 64);
    uint64_t fast = 0, slow = 0;
    ASSERT_EQ(add_fits(a, b, fast), portable::add(a, b, slow));
    ASSERT_EQ(fast, slow);
    const bool fits = multiply_fits(a, b, fast);
    ASSERT_EQ(portable::multiply(a, b, slow), fits);
    ASSERT_EQ(fast, slow);
    ASSERT_EQ(fits, portable::multiply(a, b).high == 0) << a << " × " << b;
  }
}

}  // namespace
}  // namespace sonivex
