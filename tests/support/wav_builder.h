// Builds WAV file bytes for tests: a RIFF header, a fmt chunk of the chosen
// layout, optional extra chunks and a data chunk.
#ifndef SONIVEX_TESTS_SUPPORT_WAV_BUILDER_H_
#define SONIVEX_TESTS_SUPPORT_WAV_BUILDER_H_

#include <cstdint>
#include <string>
#include <vector>

namespace sonivex::testing {

void put_u16(std::string& out, uint16_t v);
void put_u32(std::string& out, uint32_t v);

/// A chunk: 4-byte id, 4-byte little-endian length, then `body` as is.
std::string chunk(const std::string& id, const std::string& body);

/// The 16-byte plain PCM fmt body (format tag, channels, rate, byte rate,
/// block align, bits), consistent for `bytes_per_sample`-byte containers.
std::string fmt_body(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits,
                     uint16_t bytes_per_sample);

/// "RIFF" size "WAVE" followed by the chunks.
std::string riff(const std::string& chunks);

/// A complete 16-bit PCM file with interleaved samples.
std::string wav_pcm16(uint32_t rate, uint16_t channels, const std::vector<int16_t>& samples);

/// A complete 32-bit float file with interleaved samples.
std::string wav_float32(uint32_t rate, uint16_t channels, const std::vector<float>& samples);

}  // namespace sonivex::testing

#endif  // SONIVEX_TESTS_SUPPORT_WAV_BUILDER_H_
