/*
 * Turns a row's excerpts into one JSON object and reads such an object back into the excerpts'
 * place and two WAV files. Writing goes through side_json. It stores a side's samples as 16-bit
 * codes when every sample round-trips bit for bit through the 16-bit conversion, and as raw float
 * bits otherwise, in base64 either way. Reading checks the channel, the unscaled range and then
 * each side in turn, and returns the first malformed part as a reported error; read_side turns
 * either encoding back into floats.
 */
#include "excerpt_data.h"

#include <cmath>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include "sonivex_support/base64.h"

namespace sonivex::suite {

namespace {

// Every reading failure is worded here, so the message names the part that failed:
// malformed("ref.range") reports "suite.excerpts: ref.range is not of excerpts the suite writes".
Status malformed(std::string_view what) {
  return Status::reported_error("suite.excerpts: " + std::string(what) +
                                " is not of excerpts the suite writes");
}

std::string range_json(SampleRange range) {
  // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on a literal
  // plus a string.
  std::string json = "[";
  json += std::to_string(range.start);
  json += ", ";
  json += std::to_string(range.end);
  json += ']';
  return json;
}

// The samples as their bytes: each float's bits, least significant byte
// first, whatever the host's byte order.
std::string float_bytes(std::span<const float> samples) {
  std::string bytes;
  bytes.reserve(samples.size() * 4);
  for (const float sample : samples) {
    uint32_t bits = 0;
    // memcpy reads the float's bit pattern without pointer type-punning, and the shifts of the
    // whole uint32_t then yield the same bytes on any host.
    std::memcpy(&bits, &sample, sizeof bits);
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
  }
  return bytes;
}

// What a 16-bit PCM sample n is read as: n times the single-precision number
// nearest 1/32767 (full scale positive is exactly 1.0), as the WAV reader
// converts it.
constexpr float kSixteenBitScale = 3.0518509447574615e-05f;

float from_sixteen_bit(int16_t n) { return static_cast<float>(n) * kSixteenBitScale; }

// The 16-bit whole number n whose conversion gives `sample` bit for bit,
// when there is one.
std::optional<int16_t> sixteen_bit(float sample) {
  // Example: 0.5 gives 16383.5, which std::round takes away from zero to 16384. 16384 times the
  // scale is not 0.5, so 0.5 has no 16-bit code and its side is written as f32le.
  const double n = std::round(static_cast<double>(sample) * 32767.0);
  // The range test comes before the cast because converting an out-of-range double to int16_t is
  // undefined.
  if (!(n >= -32768.0 && n <= 32767.0)) return std::nullopt;  // also NaN
  const auto code = static_cast<int16_t>(n);
  const float back = from_sixteen_bit(code);
  if (std::memcmp(&back, &sample, sizeof back) != 0) return std::nullopt;  // also -0
  return code;
}

// The samples as 16-bit whole numbers, little-endian, when every one is
// such a number; nothing otherwise.
std::optional<std::string> sixteen_bit_bytes(std::span<const float> samples) {
  // An empty span gives an empty string, not nullopt, so an empty excerpt is written as s16le.
  std::string bytes;
  bytes.reserve(samples.size() * 2);
  for (const float sample : samples) {
    const std::optional<int16_t> n = sixteen_bit(sample);
    if (!n) return std::nullopt;
    const auto bits = static_cast<uint16_t>(*n);
    bytes.push_back(static_cast<char>(bits & 0xFF));
    bytes.push_back(static_cast<char>(bits >> 8));
  }
  return bytes;
}

std::vector<float> floats_of_sixteen_bit(const std::string& bytes) {
  std::vector<float> samples(bytes.size() / 2);
  for (size_t k = 0; k < samples.size(); ++k) {
    // Each byte goes through uint8_t so that a char above 0x7F does not sign-extend into the high
    // byte; bytes FF 7F give 0x7FFF, that is 32767, which reads as exactly 1.0.
    const auto bits = static_cast<uint16_t>(static_cast<uint8_t>(bytes[2 * k]) |
                                            (static_cast<uint8_t>(bytes[2 * k + 1]) << 8));
    samples[k] = from_sixteen_bit(static_cast<int16_t>(bits));
  }
  return samples;
}

// Inverse of float_bytes: it rebuilds each uint32_t low byte first and copies its bits into the
// float, so NaN payloads and -0 come back unchanged. read_side only passes sizes that are a
// multiple of 4.
std::vector<float> floats_of(const std::string& bytes) {
  std::vector<float> samples(bytes.size() / 4);
  for (size_t k = 0; k < samples.size(); ++k) {
    uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) {
      bits |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[4 * k + i])) << (8 * i);
    }
    std::memcpy(&samples[k], &bits, sizeof bits);
  }
  return samples;
}

std::string side_json(SampleRange range, uint32_t sample_rate, std::span<const float> samples) {
  // Either encoding holds the samples exactly; s16le is taken whenever it is possible because it
  // is half the size.
  const std::optional<std::string> compact = sixteen_bit_bytes(samples);
  return "{\"range\": " + range_json(range) + ", \"sample_rate\": " + std::to_string(sample_rate) +
         (compact ? ", \"s16le\": \"" + base64_encode(*compact)
                  : ", \"f32le\": \"" + base64_encode(float_bytes(samples))) +
         "\"}";
}

// [S, E] with S <= E.
std::optional<SampleRange> read_range(const JsonNode* node) {
  if (node == nullptr || node->type != JsonNode::Type::kArray || node->items.size() != 2) {
    return std::nullopt;
  }
  // This is the largest value of 19 digits, the most whole_number accepts, so the only rule left
  // for a range is that its end is not before its start; an empty range [S, S] passes.
  constexpr uint64_t kMax = 9'999'999'999'999'999'999u;
  const std::optional<uint64_t> start = whole_number(&node->items[0], 0, kMax);
  const std::optional<uint64_t> end = whole_number(&node->items[1], 0, kMax);
  if (!start || !end || *end < *start) return std::nullopt;
  return SampleRange{*start, *end};
}

struct Side {
  SampleRange range;
  uint32_t sample_rate = 0;
  std::vector<float> samples;
};

Result<Side> read_side(const JsonNode* node, std::string_view name) {
  const std::string prefix(name);
  if (node == nullptr || node->type != JsonNode::Type::kObject) return malformed(prefix);
  Side side;
  const std::optional<SampleRange> range = read_range(node->find("range"));
  if (!range) return malformed(prefix + ".range");
  side.range = *range;
  const std::optional<uint64_t> rate = whole_number(node->find("sample_rate"), 1, kMaxExcerptSampleRate);
  if (!rate) return malformed(prefix + ".sample_rate");
  side.sample_rate = static_cast<uint32_t>(*rate);
  // One encoding of the two, whole samples, as many as the range says; a
  // WAV file's data of 32-bit samples must fit its 32-bit size.
  const JsonNode* floats = node->find("f32le");
  const JsonNode* sixteen = node->find("s16le");
  // The equality test below rejects both-present and neither-present before samples is
  // dereferenced; with neither present, samples is null and is never read.
  const JsonNode* samples = floats != nullptr ? floats : sixteen;
  const size_t width = floats != nullptr ? 4 : 2;
  if ((floats == nullptr) == (sixteen == nullptr) || samples->type != JsonNode::Type::kString) {
    return malformed(prefix + ".samples");
  }
  const std::optional<std::string> bytes = base64_decode(samples->text);
  // The sample vector is sized from the decoded bytes alone, and the range only has to agree with
  // that count. The last bound caps a side at 1073741814 samples, which is (0xFFFFFFFF - 36) / 4
  // rounded down.
  if (!bytes || bytes->size() % width != 0 || bytes->size() / width != side.range.len() ||
      bytes->size() / width > (0xFFFFFFFFu - 36) / 4) {
    return malformed(prefix + ".samples");
  }
  side.samples = width == 4 ? floats_of(*bytes) : floats_of_sixteen_bit(*bytes);
  return side;
}

}  // namespace

// A zero rate, as in a default ExcerptPlace, gives 0.0 instead of dividing by zero; a 48000-sample
// range at 48000 Hz gives 1.0 s.
double ExcerptPlace::ref_seconds() const {
  return ref_sample_rate == 0 ? 0.0
                              : static_cast<double>(ref_range.len()) / ref_sample_rate;
}

double ExcerptPlace::cut_seconds() const {
  return cut_sample_rate == 0 ? 0.0
                              : static_cast<double>(cut_range.len()) / cut_sample_rate;
}

std::string excerpt_data_json(const Excerpts& excerpts) {
  return "{\"channel\": " + std::to_string(excerpts.channel) +
         ", \"unscaled\": " + range_json(excerpts.unscaled) +
         ", \"ref\": " + side_json(excerpts.ref_range, excerpts.ref_sample_rate, excerpts.ref) +
         ", \"cut\": " + side_json(excerpts.cut_range, excerpts.cut_sample_rate, excerpts.cut) +
         "}";
}

Result<ExcerptFiles> read_excerpt_data(const JsonNode& excerpts) {
  // Parts are checked in the order channel, unscaled, ref, cut, and the first failing one is the
  // reported error; nothing of a partial read is returned.
  if (excerpts.type != JsonNode::Type::kObject) return malformed("the member");
  ExcerptFiles files;
  ExcerptPlace& place = files.place;
  // A WAV file has at most 65535 channels.
  const std::optional<uint64_t> channel = whole_number(excerpts.find("channel"), 0, 65534);
  if (!channel) return malformed("channel");
  place.channel = static_cast<uint16_t>(*channel);
  const std::optional<SampleRange> unscaled = read_range(excerpts.find("unscaled"));
  if (!unscaled) return malformed("unscaled");
  place.unscaled = *unscaled;
  Result<Side> ref = read_side(excerpts.find("ref"), "ref");
  if (!ref.ok()) return ref.status();
  Result<Side> cut = read_side(excerpts.find("cut"), "cut");
  if (!cut.ok()) return cut.status();
  place.ref_range = ref->range;
  place.ref_sample_rate = ref->sample_rate;
  place.cut_range = cut->range;
  place.cut_sample_rate = cut->sample_rate;
  files.ref_wav = excerpt_wav(ref->samples, ref->sample_rate);
  files.cut_wav = excerpt_wav(cut->samples, cut->sample_rate);
  return files;
}

}  // namespace sonivex::suite
