// Durations of sample counts, as written in the length messages.
#ifndef SONIVEX_LIB_UTILS_H_
#define SONIVEX_LIB_UTILS_H_

#include <cstdint>
#include <optional>
#include <string>

namespace sonivex {

/// A duration in whole microseconds.
struct Duration {
  uint64_t micros = 0;
  bool operator==(const Duration&) const = default;
};

/// samples × 1 000 000 ÷ sample_rate in whole microseconds, remainder dropped.
/// A sample rate of 0 has no duration.
std::optional<Duration> samples_to_duration(uint64_t samples, uint32_t sample_rate);

/// "1.02s", "2s", "20ms", "1.5ms", "20µs", "0ns": whole seconds with up to
/// nine fraction digits, else milliseconds with up to six, else microseconds
/// with up to three, else nanoseconds; trailing zeros of the fraction dropped.
std::string format_duration(Duration duration);

}  // namespace sonivex

#endif  // SONIVEX_LIB_UTILS_H_
