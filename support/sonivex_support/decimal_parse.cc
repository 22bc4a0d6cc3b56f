#include "sonivex_support/decimal_parse.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

namespace sonivex {
namespace {

// Significant digits kept: any decimal that decides the rounding of a double
// has at most 767 significant digits, so the digits beyond these can only
// matter through whether they are all zero (kept as one more "1" digit).
constexpr size_t kKeptDigits = 800;

// A non-negative integer of any size, 32-bit limbs, least significant first,
// no leading zero limbs.
class BigInteger {
 public:
  explicit BigInteger(uint32_t value = 0) {
    if (value != 0) limbs_.push_back(value);
  }

  bool is_zero() const { return limbs_.empty(); }

  // this = this × factor + addend
  void multiply_add(uint32_t factor, uint32_t addend) {
    uint64_t carry = addend;
    for (uint32_t& limb : limbs_) {
      const uint64_t value = uint64_t{limb} * factor + carry;
      limb = static_cast<uint32_t>(value);
      carry = value >> 32;
    }
    if (carry != 0) limbs_.push_back(static_cast<uint32_t>(carry));
    trim();
  }

  void multiply_by_power_of_ten(int64_t exponent) {
    for (; exponent >= 9; exponent -= 9) multiply_add(1000000000u, 0);
    static constexpr uint32_t kPowers[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000,
                                           100000000};
    multiply_add(kPowers[exponent], 0);
  }

  int64_t bit_length() const {
    if (limbs_.empty()) return 0;
    return static_cast<int64_t>(limbs_.size() - 1) * 32 + std::bit_width(limbs_.back());
  }

  void shift_left(int64_t bits) {
    if (limbs_.empty() || bits == 0) return;
    const size_t whole = static_cast<size_t>(bits / 32);
    const unsigned part = static_cast<unsigned>(bits % 32);
    limbs_.insert(limbs_.begin(), whole, 0u);
    if (part != 0) {
      uint32_t carry = 0;
      for (size_t i = whole; i < limbs_.size(); ++i) {
        const uint32_t limb = limbs_[i];
        limbs_[i] = (limb << part) | carry;
        carry = limb >> (32 - part);
      }
      if (carry != 0) limbs_.push_back(carry);
    }
  }

  void shift_right_one() {
    for (size_t i = 0; i < limbs_.size(); ++i) {
      const uint32_t high = i + 1 < limbs_.size() ? limbs_[i + 1] << 31 : 0;
      limbs_[i] = (limbs_[i] >> 1) | high;
    }
    trim();
  }

  // Bit `index` (0 = least significant).
  bool bit(int64_t index) const {
    const size_t limb = static_cast<size_t>(index / 32);
    return limb < limbs_.size() && ((limbs_[limb] >> (index % 32)) & 1u) != 0;
  }

  // Whether any bit below `index` is set.
  bool any_bit_below(int64_t index) const {
    for (int64_t i = 0; i < index; ++i) {
      if (bit(i)) return true;
    }
    return false;
  }

  friend bool operator>=(const BigInteger& a, const BigInteger& b) {
    if (a.limbs_.size() != b.limbs_.size()) return a.limbs_.size() > b.limbs_.size();
    for (size_t i = a.limbs_.size(); i-- > 0;) {
      if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] > b.limbs_[i];
    }
    return true;
  }

  // this -= other; this ≥ other.
  void subtract(const BigInteger& other) {
    int64_t borrow = 0;
    for (size_t i = 0; i < limbs_.size(); ++i) {
      int64_t value = int64_t{limbs_[i]} - borrow - (i < other.limbs_.size() ? other.limbs_[i] : 0);
      borrow = value < 0 ? 1 : 0;
      if (value < 0) value += int64_t{1} << 32;
      limbs_[i] = static_cast<uint32_t>(value);
    }
    trim();
  }

 private:
  void trim() {
    while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
  }

  std::vector<uint32_t> limbs_;
};

// The binary layout of one floating-point type.
struct Format {
  int mantissa_bits;  // with the implicit leading bit: 53, 24
  int min_exponent;   // of the smallest normal number: -1022, -126
  int max_exponent;   // of the largest finite number: 1023, 127
};

constexpr Format kDouble{53, -1022, 1023};
constexpr Format kFloat{24, -126, 127};

// The literal as significant digits and a power of ten: value = digits × 10^exponent.
struct Decimal {
  std::string digits;  // no leading zeros; empty for zero
  int64_t exponent = 0;
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::optional<Decimal> scan(std::string_view text) {
  Decimal decimal;
  size_t i = 0;
  size_t digit_count = 0;
  bool dropped_nonzero = false;
  int64_t dropped = 0;      // digits past kKeptDigits (scale up)
  int64_t after_point = 0;  // kept digits after the point (scale down)
  bool in_fraction = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.' && !in_fraction) {
      in_fraction = true;
      continue;
    }
    if (!is_digit(c)) break;
    ++digit_count;
    if (decimal.digits.empty() && c == '0') {
      if (in_fraction) ++after_point;
      continue;
    }
    if (decimal.digits.size() < kKeptDigits) {
      decimal.digits.push_back(c);
      if (in_fraction) ++after_point;
    } else {
      if (c != '0') dropped_nonzero = true;
      if (!in_fraction) ++dropped;
    }
  }
  if (digit_count == 0) return std::nullopt;
  int64_t exponent = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
      negative = text[i] == '-';
      ++i;
    }
    const size_t start = i;
    for (; i < text.size() && is_digit(text[i]); ++i) {
      // Saturates far beyond any exponent that is not zero or infinity.
      exponent = std::min<int64_t>(exponent * 10 + (text[i] - '0'), int64_t{1} << 40);
    }
    if (i == start) return std::nullopt;
    if (negative) exponent = -exponent;
  }
  if (i != text.size()) return std::nullopt;
  if (dropped_nonzero) {
    // Strictly between the kept digits and the next ones up, as the dropped
    // digits are: no rounding decision can tell the two apart.
    decimal.digits.push_back('1');
    --dropped;
  }
  while (!decimal.digits.empty() && decimal.digits.back() == '0') {
    decimal.digits.pop_back();
    ++dropped;
  }
  decimal.exponent = exponent + dropped - after_point;
  return decimal;
}

// Rounds q × 2^binary_exponent (q ≥ 2^63; `sticky`: there is more below q's
// last bit) to the format, giving its bit pattern.
uint64_t round_to_format(uint64_t q, int64_t binary_exponent, bool sticky, const Format& format) {
  const uint64_t infinity = uint64_t(format.max_exponent * 2 + 1) << (format.mantissa_bits - 1);
  int64_t exponent = binary_exponent + 63;  // of q's leading bit
  if (exponent > format.max_exponent) return infinity;
  int64_t shift = 64 - format.mantissa_bits;
  const bool subnormal = exponent < format.min_exponent;
  if (subnormal) shift += format.min_exponent - exponent;
  if (shift > 64) return 0;  // below half the smallest subnormal
  uint64_t kept = shift == 64 ? 0 : q >> shift;
  const bool half = ((q >> (shift - 1)) & 1u) != 0;
  const uint64_t below_half = shift == 1 ? 0 : q & ((uint64_t{1} << (shift - 1)) - 1);
  if (half && (below_half != 0 || sticky || (kept & 1u) != 0)) ++kept;
  // A subnormal that rounds up to the smallest normal number has that
  // number's bit pattern as it is.
  if (subnormal) return kept;
  if (kept == uint64_t{1} << format.mantissa_bits) {
    kept >>= 1;
    if (++exponent > format.max_exponent) return infinity;
  }
  const uint64_t bias = static_cast<uint64_t>(format.max_exponent);
  return (static_cast<uint64_t>(exponent) + bias) << (format.mantissa_bits - 1) |
         (kept & ((uint64_t{1} << (format.mantissa_bits - 1)) - 1));
}

std::optional<uint64_t> parse_bits(std::string_view text, const Format& format) {
  const std::optional<Decimal> decimal = scan(text);
  if (!decimal) return std::nullopt;
  if (decimal->digits.empty()) return 0;
  const uint64_t infinity = uint64_t(format.max_exponent * 2 + 1) << (format.mantissa_bits - 1);
  // The value lies in [10^(magnitude - 1), 10^magnitude). Far outside the
  // format's range the answer is plain without big numbers: 10^309 and
  // 10^39 are beyond the largest doubles and floats, 10^-325 and 10^-46
  // below half their smallest subnormals.
  const int64_t magnitude = static_cast<int64_t>(decimal->digits.size()) + decimal->exponent;
  const bool is_double = format.mantissa_bits == kDouble.mantissa_bits;
  if (magnitude > (is_double ? 310 : 40)) return infinity;
  if (magnitude < (is_double ? -326 : -47)) return 0;

  BigInteger numerator;
  for (char c : decimal->digits) numerator.multiply_add(10, static_cast<uint32_t>(c - '0'));
  uint64_t q = 0;
  int64_t binary_exponent = 0;
  bool sticky = false;
  if (decimal->exponent >= 0) {
    // An integer: its leading 64 bits and whether anything follows.
    numerator.multiply_by_power_of_ten(decimal->exponent);
    const int64_t bits = numerator.bit_length();
    const int64_t low = std::max<int64_t>(bits - 64, 0);
    for (int64_t i = bits - 1; i >= low; --i) q = (q << 1) | (numerator.bit(i) ? 1u : 0u);
    q <<= 64 - (bits - low);
    binary_exponent = low - (64 - (bits - low));
    sticky = numerator.any_bit_below(low);
  } else {
    // numerator ÷ 10^-exponent by long division: 64 quotient bits from a
    // numerator scaled by 2^k so that the quotient lies in [2^62, 2^64),
    // one more bit when it is below 2^63, the remainder for the rest.
    BigInteger denominator(1);
    denominator.multiply_by_power_of_ten(-decimal->exponent);
    const int64_t k = 63 - numerator.bit_length() + denominator.bit_length();
    if (k >= 0) {
      numerator.shift_left(k);
    } else {
      denominator.shift_left(-k);  // the denominator's low bits stay zero
    }
    // numerator ÷ denominator is the value × 2^k (k < 0: the denominator
    // took the factor instead).
    binary_exponent = -k;
    BigInteger step = denominator;
    step.shift_left(63);
    for (int i = 0; i < 64; ++i) {
      q <<= 1;
      if (numerator >= step) {
        numerator.subtract(step);
        q |= 1u;
      }
      step.shift_right_one();
    }
    if (q < (uint64_t{1} << 63)) {
      numerator.shift_left(1);
      q <<= 1;
      if (numerator >= denominator) {
        numerator.subtract(denominator);
        q |= 1u;
      }
      --binary_exponent;
    }
    sticky = !numerator.is_zero();
  }
  return round_to_format(q, binary_exponent, sticky, format);
}

}  // namespace

std::optional<double> parse_decimal_double(std::string_view text) {
  const std::optional<uint64_t> bits = parse_bits(text, kDouble);
  if (!bits) return std::nullopt;
  return std::bit_cast<double>(*bits);
}

std::optional<float> parse_decimal_float(std::string_view text) {
  const std::optional<uint64_t> bits = parse_bits(text, kFloat);
  if (!bits) return std::nullopt;
  return std::bit_cast<float>(static_cast<uint32_t>(*bits));
}

}  // namespace sonivex
