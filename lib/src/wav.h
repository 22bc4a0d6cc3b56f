// WAV input: one RIFF/WAVE file read whole into memory, every sample
// converted to a 32-bit float and kept interleaved.
#ifndef SONIVEX_LIB_WAV_H_
#define SONIVEX_LIB_WAV_H_

#include <cstdint>
#include <string>
#include <vector>

namespace sonivex {

enum class SampleFormat { kInt, kFloat };

/// One WAV file in memory. Invariant: samples.size() is a multiple of
/// channels (at least 1).
struct WavData {
  std::vector<float> samples;  // interleaved, frame after frame
  uint32_t sample_rate = 0;
  uint16_t channels = 1;
  uint16_t bits_per_sample = 0;  // the valid bits for the extensible layout
  SampleFormat sample_format = SampleFormat::kInt;

  /// Reads `path`; any failure is a fatal stop with the fault's text.
  static WavData read(const std::string& path);

  /// The samples of channel i (i, i + n, i + 2n, ...); i must be below the
  /// channel count ("assertion failed: i < channels").
  std::vector<float> channel(uint16_t i) const;

  /// Samples per channel.
  uint64_t len() const { return samples.size() / channels; }
};

}  // namespace sonivex

#endif  // SONIVEX_LIB_WAV_H_
