/*
 * Writes RIFF WAVE bytes. put_u16 and put_u32 append little-endian integers, chunk and fmt_body
 * build the pieces, and riff wraps them. The two wav_ helpers put a fmt chunk and then a data
 * chunk into a complete file.
 */
#include "support/wav_builder.h"

#include <cstring>

namespace sonivex::testing {

void put_u16(std::string& out, uint16_t v) {
  out.push_back(static_cast<char>(v & 0xff));
  out.push_back(static_cast<char>(v >> 8));
}

void put_u32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

std::string chunk(const std::string& id, const std::string& body) {
  std::string out = id;
  put_u32(out, static_cast<uint32_t>(body.size()));
  return out + body;
}

std::string fmt_body(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits,
                     uint16_t bytes_per_sample) {
  std::string out;
  // For 48000 Hz stereo in 2-byte containers, block_align is 2 × 2 = 4 and the byte rate is 48000
  // × 4 = 192000.
  const uint16_t block_align = static_cast<uint16_t>(channels * bytes_per_sample);
  put_u16(out, tag);
  put_u16(out, channels);
  put_u32(out, rate);
  put_u32(out, rate * block_align);
  put_u16(out, block_align);
  put_u16(out, bits);
  return out;
}

std::string riff(const std::string& chunks) {
  std::string out = "RIFF";
  // The size counts the 4 bytes of "WAVE" plus the chunks, not the 8-byte RIFF header.
  put_u32(out, static_cast<uint32_t>(4 + chunks.size()));
  return out + "WAVE" + chunks;
}

std::string wav_pcm16(uint32_t rate, uint16_t channels, const std::vector<int16_t>& samples) {
  std::string data;
  for (int16_t s : samples) put_u16(data, static_cast<uint16_t>(s));
  // Format tag 1 is integer PCM; tag 3 below is IEEE float.
  return riff(chunk("fmt ", fmt_body(1, channels, rate, 16, 2)) + chunk("data", data));
}

std::string wav_float32(uint32_t rate, uint16_t channels, const std::vector<float>& samples) {
  std::string data;
  for (float s : samples) {
    uint32_t bits;
    // The float's bits are written low byte first, so the bytes are the same on any host byte
    // order.
    std::memcpy(&bits, &s, 4);
    put_u32(data, bits);
  }
  return riff(chunk("fmt ", fmt_body(3, channels, rate, 32, 4)) + chunk("data", data));
}

}  // namespace sonivex::testing
