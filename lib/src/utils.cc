#include "lib/src/utils.h"

#include "lib/src/checked_math.h"

namespace sonivex {

std::optional<Duration> samples_to_duration(uint64_t samples, uint32_t sample_rate) {
  if (sample_rate == 0) return std::nullopt;
  // 128 bits: samples × 10^6 overflows 64 bits beyond about 1.8·10^13 samples.
  // 128 bits: samples × 10^6 overflows 64 bits beyond about 1.8·10^13 samples.
  return Duration{multiply_divide(samples, 1000000u, sample_rate).low};
}

namespace {

// `value` followed, when `fraction` is non-zero, by "." and `fraction` written
// with `digits` digits, trailing zeros removed.
std::string with_fraction(uint64_t value, uint64_t fraction, int digits) {
  std::string text = std::to_string(value);
  if (fraction == 0) return text;
  std::string frac = std::to_string(fraction);
  frac.insert(0, static_cast<size_t>(digits) - frac.size(), '0');
  while (!frac.empty() && frac.back() == '0') frac.pop_back();
  return text + "." + frac;
}

}  // namespace

std::string format_duration(Duration duration) {
  const uint64_t seconds = duration.micros / 1000000;
  const uint64_t nanos = (duration.micros % 1000000) * 1000;
  if (seconds > 0) return with_fraction(seconds, nanos, 9) + "s";
  if (nanos >= 1000000) return with_fraction(nanos / 1000000, nanos % 1000000, 6) + "ms";
  if (nanos >= 1000) return with_fraction(nanos / 1000, nanos % 1000, 3) + "\u00b5s";
  return std::to_string(nanos) + "ns";
}

}  // namespace sonivex
