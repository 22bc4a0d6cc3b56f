/*
 * Places and fills a comparison's excerpts: a window of unscaled time centred on the loudest
 * channel's maximum, mapped onto each file's own sample positions. place_excerpts only computes
 * the channel and ranges. read_excerpts then reads the samples in one fresh block pass per file,
 * or take_excerpts copies them from files already in memory. excerpt_wav makes a mono 32-bit float
 * WAV image of a sample list.
 */
#include "lib/src/excerpt_reader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "lib/src/check.h"
#include "lib/src/tsm/mapping.h"

namespace sonivex {

namespace {

// The channel holding the overall MLD: the first whose maximum is it.
uint16_t loudest_channel(const Report& report) {
  // Compared exactly. NaN never equals itself, so a NaN maximum matches a NaN overall; no match
  // gives channel 0.
  const float overall = report.overall_mld();
  for (size_t c = 0; c < report.channels.size(); ++c) {
    if (!report.channels[c].mld) continue;
    const float max = report.channels[c].mld->max;
    if (max == overall || (std::isnan(max) && std::isnan(overall))) {
      return static_cast<uint16_t>(c);
    }
  }
  return 0;
}

// Rounds down: [100, 201) has middle 150.
uint64_t middle(SampleRange range) { return range.start + range.len() / 2; }

// The unscaled position that file position `p` of a time-scaled side was
// played from: within a frame positions scale evenly.
uint64_t unscaled_position(const TsmMapping& mapping, uint64_t p) {
  const std::vector<TsmFrame>& frames = mapping.frames();
  if (p >= mapping.len_post_tsm()) return mapping.len_pre_tsm();
  const auto starts_after = [](uint64_t x, const TsmFrame& f) { return x < f.out_begin; };
  // The last frame starting at or before p; this needs the frames ordered by out_begin.
  const TsmFrame& frame = *(std::upper_bound(frames.begin(), frames.end(), p, starts_after) - 1);
  // Integer interpolation: a frame playing unscaled 96..192 as 96..288 maps p = 192 to 96 + 96 ×
  // 96 / 192 = 144.
  return frame.in_begin +
         (p - frame.out_begin) * (frame.in_end - frame.in_begin) / (frame.out_end - frame.out_begin);
}

// `length` samples centred on `centre`, moved inside [0, end).
SampleRange window(uint64_t centre, uint64_t length, uint64_t end) {
  // For length 48000 and end 60000, centre 100 gives [0, 48000). Centre 59000 gives start 35000,
  // pulled back to 12000, so [12000, 60000).
  length = std::min(length, end);
  uint64_t start = centre > length / 2 ? centre - length / 2 : 0;
  start = std::min(start, end - length);
  return {start, start + length};
}

SampleRange clamped(SampleRange range, uint64_t end) {
  return {std::min(range.start, end), std::min(range.end, end)};
}

// A side's part of the unscaled time: the time itself, or its image through
// the side's mapping (empty when it has none).
SampleRange side_range(const TsmMapping* mapping, SampleRange unscaled, uint64_t frames) {
  if (mapping == nullptr) return clamped(unscaled, frames);
  const SampleRange inside = clamped(unscaled, mapping->len_pre_tsm());
  if (inside.is_empty()) return {0, 0};
  // No image of the range yields an empty side range.
  const std::optional<SampleRange> image = mapping->range_image(inside);
  return image ? clamped(*image, frames) : SampleRange{0, 0};
}

// One channel of `range` of a file, read from its first frame in blocks.
Status read_range(WavBlockReader& reader, uint16_t channel, SampleRange range,
                  size_t block_frames, std::vector<float>& out) {
  out.clear();
  if (range.is_empty()) return Status();
  // Each read starts from the first frame, so samples before range.start are read and dropped.
  SONIVEX_RETURN_IF_ERROR(reader.start_pass());
  const uint16_t channels = reader.layout().channels;
  std::vector<float> block(block_frames * channels);
  uint64_t position = 0;
  while (position < range.end) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(block_frames, range.end - position));
    SONIVEX_ASSIGN_OR_RETURN(const size_t got, reader.read(block.data(), want));
    // A file ending early stops the loop; the length check below then returns the failure.
    if (got == 0) break;
    for (size_t k = 0; k < got; ++k) {
      if (position + k >= range.start) out.push_back(block[k * channels + channel]);
    }
    position += got;
  }
  return check(out.size() == range.len(), "assertion failed: excerpt read whole");
}

}  // namespace

Excerpts place_excerpts(const Report& report, const ComparisonDetail& detail,
                        uint64_t ref_frames, uint64_t cut_frames) {
  Excerpts excerpts;
  excerpts.channel = loudest_channel(report);
  excerpts.ref_sample_rate = detail.ref_sample_rate;
  excerpts.cut_sample_rate = detail.cut_sample_rate;
  const TsmMapping* ref_mapping = detail.ref_mapping.get();
  const TsmMapping* cut_mapping = detail.cut_mapping.get();
  const ChannelReport& channel = report.channels.at(excerpts.channel);
  // A channel without an MLD falls back to a default summary's ranges.
  const MldSummary mld = channel.mld.value_or(MldSummary{});
  // The maximum's place on the unscaled time line, and that line's length.
  const uint64_t centre =
      cut_mapping ? unscaled_position(*cut_mapping, middle(mld.max_range_cut))
                  : middle(mld.max_range_ref);
  // The shorter unscaled length, so the window lies inside both sides.
  uint64_t unscaled_len = std::min(ref_mapping ? ref_mapping->len_pre_tsm() : ref_frames,
                                   cut_mapping ? cut_mapping->len_pre_tsm() : cut_frames);
  // The ref's sample rate sets the window length for both sides.
  const auto length =
      static_cast<uint64_t>(std::llround(kExcerptSeconds * detail.ref_sample_rate));
  excerpts.unscaled = window(centre, length, unscaled_len);
  excerpts.ref_range = side_range(ref_mapping, excerpts.unscaled, ref_frames);
  excerpts.cut_range = side_range(cut_mapping, excerpts.unscaled, cut_frames);
  return excerpts;
}

Status read_excerpts(WavBlockReader& ref, WavBlockReader& cut, size_t block_frames,
                     Excerpts& excerpts) {
  // At least one frame, so each read asks for samples.
  block_frames = std::max<size_t>(block_frames, 1);
  // A ref failure returns before the cut is read.
  SONIVEX_RETURN_IF_ERROR(
      read_range(ref, excerpts.channel, excerpts.ref_range, block_frames, excerpts.ref));
  return read_range(cut, excerpts.channel, excerpts.cut_range, block_frames, excerpts.cut);
}

namespace {

std::vector<float> take_range(const WavData& wav, uint16_t channel, SampleRange range) {
  std::vector<float> out;
  out.reserve(range.len());
  for (uint64_t p = range.start; p < range.end; ++p) {
    out.push_back(wav.samples[p * wav.channels + channel]);
  }
  return out;
}

}  // namespace

void take_excerpts(const WavData& ref, const WavData& cut, Excerpts& excerpts) {
  excerpts.ref = take_range(ref, excerpts.channel, excerpts.ref_range);
  excerpts.cut = take_range(cut, excerpts.channel, excerpts.cut_range);
}

namespace {

void put_u16(std::string& out, uint16_t v) {
  // Low byte first, by shifts, so the bytes are little-endian whatever the host.
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}

void put_u32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

}  // namespace

std::string excerpt_wav(std::span<const float> samples, uint32_t sample_rate) {
  constexpr uint16_t kIeeeFloat = 3;
  constexpr uint16_t kBytesPerSample = 4;
  // 6 samples give 24 data bytes, a RIFF size of 60 and 68 bytes in all.
  const auto data_bytes = static_cast<uint32_t>(samples.size() * kBytesPerSample);
  std::string out;
  out.reserve(44 + data_bytes);
  out += "RIFF";
  put_u32(out, 36 + data_bytes);
  out += "WAVEfmt ";
  // The fmt chunk: 16 bytes, format 3 (IEEE float), one channel, the rate, rate × 4 bytes per
  // second, 4-byte frames, 32 bits.
  put_u32(out, 16);
  put_u16(out, kIeeeFloat);
  put_u16(out, 1);  // channels
  put_u32(out, sample_rate);
  put_u32(out, sample_rate * kBytesPerSample);
  put_u16(out, kBytesPerSample);
  put_u16(out, 8 * kBytesPerSample);
  out += "data";
  put_u32(out, data_bytes);
  for (const float sample : samples) {
    uint32_t bits = 0;
    // The float's bits are copied whole, so NaN, signed zero and subnormals survive exactly.
    std::memcpy(&bits, &sample, sizeof bits);
    put_u32(out, bits);  // little-endian on every host
  }
  return out;
}

}  // namespace sonivex
