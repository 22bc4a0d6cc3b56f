/*
 * Turns a file of signed 16-bit little-endian samples into floats from -1 up to just under 1.
 */
#include "support/raw_audio.h"

#include <cstdint>

#include "support/temp_dir.h"

namespace sonivex::testing {

std::vector<float> read_raw_s16(const std::string& path) {
  const std::string bytes = read_file(path);
  // An odd trailing byte is ignored.
  std::vector<float> samples(bytes.size() / 2);
  for (size_t i = 0; i < samples.size(); ++i) {
    const auto lo = static_cast<uint8_t>(bytes[2 * i]);
    const auto hi = static_cast<uint8_t>(bytes[2 * i + 1]);
    // 0x8000 reads as -32768 and gives exactly -1.0; 0x7FFF gives 32767/32768.
    samples[i] = static_cast<int16_t>(lo | (hi << 8)) / 32768.0f;
  }
  return samples;
}

}  // namespace sonivex::testing
