// The comparison configuration, fixed when the comparison is built and copied
// into every channel pair.
#ifndef SONIVEX_LIB_CONFIG_H_
#define SONIVEX_LIB_CONFIG_H_

#include <cstdint>

namespace sonivex {

struct Config {
  uint64_t frame_size = 960;   // comparison frame length, samples per channel (ms × 48)
  uint64_t frame_count = 0;    // comparison frames in the longer file
  double playback_level = 92;  // dB, handed to the loudness model
  uint32_t sample_rate = 48000;
  uint16_t channels = 1;
  bool ignore_scaled = false;  // skip segments that contain time-scale modification
};

}  // namespace sonivex

#endif  // SONIVEX_LIB_CONFIG_H_
