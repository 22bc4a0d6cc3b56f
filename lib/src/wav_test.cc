/*
 * Exercises the WAV reader through its three entry points: WavData::read loads a whole file into
 * interleaved float samples, WavData::parse does the same over bytes already in memory, and
 * WavBlockReader::open reports a layout and then hands out frames in blocks, one pass after each
 * start_pass call. Helpers build RIFF byte strings from fmt bodies of 16, 18 and 40 bytes or the
 * extensible form plus little-endian sample encoders, write them into a TempDir, and compare
 * results as bit patterns so NaN and -0.0 count. Tests cover accepted layouts and integer scaling,
 * the chunk walk, pipes, fixture files written by sox and ffmpeg, channel extraction, and a table
 * of malformed inputs whose message must match across all three entry points. A death test caps
 * the address space to show that a claimed data length does not decide an allocation.
 */
#include "lib/src/wav.h"

#include <gtest/gtest.h>
#if SONIVEX_POSIX_TESTS
#include <sys/resource.h>
#include <sys/stat.h>
#endif

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "support/status_testing.h"
#include "support/temp_dir.h"
#include "support/wav_builder.h"
#include "sonivex_support/quote.h"

namespace sonivex {
namespace {

using testing::chunk;
using testing::fmt_body;
using testing::put_u16;
using testing::put_u32;
using testing::riff;
using testing::TempDir;
using testing::value_or_failure;

// File names are appended straight onto this prefix, so it carries its own trailing slash.
const std::string kFixtures = SONIVEX_FIXTURES_DIR "/wav/";

// Only the first byte of the sub-format identifier varies in fmt_extensible; these two values
// select integer and float samples, and the refusal table passes other values to reach the
// unsupported-format path.
constexpr uint8_t kSubPcm = 0x01;
constexpr uint8_t kSubFloat = 0x03;

// --- byte layouts -----------------------------------------------------------

// WAVEFORMATEX: the 16-byte body plus a 2-byte extension size.
std::string fmt18(uint16_t tag, uint16_t channels, uint16_t bits, uint16_t bytes,
                  uint16_t ext_size = 0) {
  // The rate is always 48000 here, which is why the accepted-layout test expects 48000 from every
  // case built with this helper.
  std::string body = fmt_body(tag, channels, 48000, bits, bytes);
  // Only the size field is written; no extension bytes follow it. With ext_size 7 the "odd
  // extension size" case still expects a plain PCM file to read, and the float case with ext_size
  // 2 expects a refusal.
  put_u16(body, ext_size);
  return body;
}

// A 40-byte fmt chunk with the plain PCM tag: extension size 22 and 22 bytes
// the reader does not look at.
std::string fmt40_pcm(uint16_t channels, uint16_t bits) {
  // Block bytes are bits / 8, so 16 gives 2 and 24 gives 3; an extension size of 22 makes the body
  // 18 + 22 = 40 bytes.
  std::string body = fmt18(1, channels, bits, bits / 8, 22);
  // Filler only; the value is arbitrary, and the cases expect the same samples as the 16-byte
  // form.
  body += std::string(22, '\x5a');
  return body;
}

// WAVEFORMATEXTENSIBLE with the standard PCM or IEEE-float sub-format (the
// first byte of the identifier chooses which).
std::string fmt_extensible(uint16_t channels, uint16_t container_bits, uint16_t valid_bits,
                           uint8_t sub_format = kSubPcm, uint16_t ext_size = 22) {
  // The 0xFFFE tag marks the extensible form; the container width goes in the ordinary bits field,
  // and valid bits follow in the extension.
  std::string body = fmt_body(0xFFFE, channels, 48000, container_bits, container_bits / 8);
  // The default 22 counts the 2 + 4 + 16 bytes written below, giving a 40-byte body. Those bytes
  // are written even when ext_size is 0, which is how the refusal table builds a 40-byte chunk
  // whose declared extension disagrees with it.
  put_u16(body, ext_size);
  // Valid bits may be smaller than the container, e.g. 24 in 32 or 16 in 24; those layouts pass
  // the header and are judged at the first sample.
  put_u16(body, valid_bits);
  // Only mono gets a different mask; the 3- and 6-channel accepted cases still read, so the tests
  // expect the mask not to be matched against the channel count.
  put_u32(body, channels == 1 ? 0x4 : 0x3);  // channel mask
  // The identifier starts at body offset 24 (18 + 2 + 4), so its last byte sits at offset 39, the
  // byte the "foreign identifier" refusal case overwrites.
  const uint8_t guid[16] = {sub_format, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                            0x80,       0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
  body.append(reinterpret_cast<const char*>(guid), sizeof guid);
  return body;
}

// chunk adds no RIFF pad byte, so tests append a '\0' themselves after any odd-length body.
std::string fmt_chunk(const std::string& body) { return chunk("fmt ", body); }

// Casting to uint16_t keeps the low 16 bits of the two's-complement value: -1 becomes 0xFFFF and
// -32768 becomes 0x8000.
std::string pcm16(const std::vector<int32_t>& samples) {
  std::string out;
  for (int32_t s : samples) put_u16(out, static_cast<uint16_t>(s));
  return out;
}

// Three bytes, least significant first: -1 gives ff ff ff, -8388608 gives 00 00 80 and 1 gives 01
// 00 00.
std::string pcm24(const std::vector<int32_t>& samples) {
  std::string out;
  for (int32_t s : samples) {
    const auto u = static_cast<uint32_t>(s);
    out.push_back(static_cast<char>(u & 0xff));
    out.push_back(static_cast<char>((u >> 8) & 0xff));
    out.push_back(static_cast<char>((u >> 16) & 0xff));
  }
  return out;
}

// Widening to int64_t before the unsigned cast sign-extends, so containers wider than four bytes
// still get correct high bytes: -1 in 8 bytes is eight 0xff bytes and 1 in 4 bytes is 01 00 00 00.
std::string int_in_containers(const std::vector<int32_t>& samples, size_t bytes) {
  std::string out;
  for (int32_t s : samples) {
    const auto u = static_cast<uint64_t>(static_cast<int64_t>(s));
    for (size_t k = 0; k < bytes; ++k) out.push_back(static_cast<char>((u >> (8 * k)) & 0xff));
  }
  return out;
}

// bit_cast writes the exact pattern, so the NaN and -0.0 in kFloatValues reach the file unchanged.
std::string float32(const std::vector<float>& samples) {
  std::string out;
  for (float s : samples) put_u32(out, std::bit_cast<uint32_t>(s));
  return out;
}

// The smallest walk the reader accepts: fmt first, then data, with nothing before or after.
std::string wav(const std::string& fmt, const std::string& data) {
  return riff(fmt_chunk(fmt) + chunk("data", data));
}

// Bit patterns, so that NaN and -0.0 compare as what they are.
std::vector<uint32_t> bits_of(const std::vector<float>& v) {
  // Comparing uint32_t patterns instead of floats makes NaN equal to itself and keeps -0.0
  // distinct from 0.0.
  std::vector<uint32_t> out;
  for (float f : v) out.push_back(std::bit_cast<uint32_t>(f));
  return out;
}

// The temporary directory lives only for this call, so the whole read must finish before it is
// removed at return.
WavData read_bytes(const std::string& bytes) {
  TempDir dir;
  return value_or_failure(WavData::read(dir.write("in.wav", bytes)));
}

WavData read_file(const std::string& path) { return value_or_failure(WavData::read(path)); }

// The samples of one pass of a block reader, read `block` frames at a time.
std::vector<float> read_pass(WavBlockReader& reader, size_t block) {
  // Each pass begins with start_pass; the same reader is passed in again for the next block size,
  // so every later pass also checks that the reader went back to the first frame.
  EXPECT_OK(reader.start_pass());
  const uint16_t channels = reader.layout().channels;
  std::vector<float> out;
  // read counts frames, not samples, so the buffer holds block * channels floats.
  std::vector<float> buffer(block * channels);
  for (;;) {
    // The result is the number of whole frames written into the buffer; 0 marks the end of the
    // pass.
    const Result<size_t> got = reader.read(buffer.data(), block);
    EXPECT_OK(got);
    // Returning on an error as well as on 0 keeps a failing reader from looping forever.
    if (!got.ok() || *got == 0) return out;
    // Only got * channels samples are copied, because the last block can be partial: 3 mono frames
    // in blocks of 2 give 2 and then 1.
    out.insert(out.end(), buffer.begin(), buffer.begin() + static_cast<ptrdiff_t>(*got * channels));
  }
}

// A block reader gives WavData::read's layout and samples, in every pass and
// for blocks of any size.
void expect_blocks_read_as_whole(const std::string& path) {
  // The whole-file read is the reference every pass is compared against.
  const WavData whole = read_file(path);
  Result<WavBlockReader> reader = WavBlockReader::open(path);
  ASSERT_OK(reader);
  const WavLayout& layout = reader->layout();
  EXPECT_EQ(layout.sample_rate, whole.sample_rate);
  EXPECT_EQ(layout.channels, whole.channels);
  EXPECT_EQ(layout.bits_per_sample, whole.bits_per_sample);
  EXPECT_EQ(layout.sample_format, whole.sample_format);
  EXPECT_EQ(layout.frames, whole.len());
  // Block 1 reads frame by frame; 2 and 5 leave remainders (6 mono samples in blocks of 5 give 5
  // then 1); 100000 exceeds the frame count of most cases, so the file ends within one call.
  for (const size_t block : {size_t{1}, size_t{2}, size_t{5}, size_t{100000}}) {
    EXPECT_EQ(bits_of(read_pass(*reader, block)), bits_of(whole.samples)) << "blocks of " << block;
  }
}

// --- accepted layouts -------------------------------------------------------

const std::vector<int32_t> kInt16Codes = {0, 16384, 32767, -32768, 1, -1};
// Each value is the code times the single-precision factor 3.0518509447574615e-05f: 32767 gives
// 1.0, 16384 gives 0.5000152587890625 and -32768 gives -1.000030517578125.
const std::vector<float> kInt16Values = {0.0f, 0.5000152587890625f, 1.0f, -1.000030517578125f,
                                         3.0518509447574615e-05f, -3.0518509447574615e-05f};

// Six codes, like the 16-bit set, so every channel count used in the layout cases holds whole
// frames.
const std::vector<int32_t> kInt24Codes = {0, 8388607, -8388608, 4194304, 1, -1};
// Factor 1.1920930376163597e-07f: 8388607 gives 1.0, 4194304 gives 0.5000000596046448 and -8388608
// gives -1.0000001192092896.
const std::vector<float> kInt24Values = {0.0f, 1.0f, -1.0000001192092896f, 0.5000000596046448f,
                                         1.1920930376163597e-07f, -1.1920930376163597e-07f};

// Floats are kept as stored: no scaling, no clipping, NaN and -0.0 intact.
const std::vector<float> kFloatValues = {0.25f,
                                         -1.5f,
                                         3.0f,
                                         -0.0f,
                                         std::numeric_limits<float>::infinity(),
                                         std::numeric_limits<float>::quiet_NaN()};

// One accepted layout: the file bytes and what the reader must report; samples are expected
// interleaved, in file order.
struct LayoutCase {
  const char* name;
  std::string bytes;
  uint16_t channels;
  uint16_t bits_per_sample;
  SampleFormat format;
  std::vector<float> samples;
};

// Each case goes through both WavData::read and the block reader, so every accepted header form is
// checked on both paths.
TEST(WavReadTest, ReadsEveryAcceptedLayout) {
  // Every case holds six samples, so its channel count (1, 2, 3 or 6) divides them into whole
  // frames; any other count would be refused as an invalid data chunk length.
  const LayoutCase cases[] = {
      {"pcm16 fmt 16", wav(fmt_body(1, 1, 48000, 16, 2), pcm16(kInt16Codes)), 1, 16,
       SampleFormat::kInt, kInt16Values},
      {"pcm16 fmt 18", wav(fmt18(1, 2, 16, 2), pcm16(kInt16Codes)), 2, 16, SampleFormat::kInt,
       kInt16Values},
      {"pcm16 fmt 18, odd extension size", wav(fmt18(1, 1, 16, 2, 7), pcm16(kInt16Codes)), 1, 16,
       SampleFormat::kInt, kInt16Values},
      {"pcm16 fmt 40", wav(fmt40_pcm(3, 16), pcm16(kInt16Codes)), 3, 16, SampleFormat::kInt,
       kInt16Values},
      {"pcm16 extensible", wav(fmt_extensible(2, 16, 16), pcm16(kInt16Codes)), 2, 16,
       SampleFormat::kInt, kInt16Values},
      {"pcm16 extensible fmt longer than 40 bytes",
       wav(fmt_extensible(2, 16, 16) + "wxyz", pcm16(kInt16Codes)), 2, 16, SampleFormat::kInt,
       kInt16Values},
      {"pcm24 fmt 16", wav(fmt_body(1, 1, 48000, 24, 3), pcm24(kInt24Codes)), 1, 24,
       SampleFormat::kInt, kInt24Values},
      {"pcm24 fmt 18", wav(fmt18(1, 1, 24, 3), pcm24(kInt24Codes)), 1, 24, SampleFormat::kInt,
       kInt24Values},
      {"pcm24 fmt 40", wav(fmt40_pcm(2, 24), pcm24(kInt24Codes)), 2, 24, SampleFormat::kInt,
       kInt24Values},
      {"pcm24 extensible", wav(fmt_extensible(6, 24, 24), pcm24(kInt24Codes)), 6, 24,
       SampleFormat::kInt, kInt24Values},
      {"float fmt 16", wav(fmt_body(3, 1, 48000, 32, 4), float32(kFloatValues)), 1, 32,
       SampleFormat::kFloat, kFloatValues},
      {"float fmt 18", wav(fmt18(3, 2, 32, 4), float32(kFloatValues)), 2, 32,
       SampleFormat::kFloat, kFloatValues},
      {"float extensible", wav(fmt_extensible(3, 32, 32, kSubFloat), float32(kFloatValues)), 3,
       32, SampleFormat::kFloat, kFloatValues},
  };
  // SCOPED_TRACE tags each failure with the case name, since all cases share one test.
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    const WavData w = read_bytes(c.bytes);
    EXPECT_EQ(w.sample_rate, 48000u);
    EXPECT_EQ(w.channels, c.channels);
    EXPECT_EQ(w.bits_per_sample, c.bits_per_sample);
    EXPECT_EQ(w.sample_format, c.format);
    EXPECT_EQ(bits_of(w.samples), bits_of(c.samples));
    // len counts frames: 6 samples in 3 channels give 2.
    EXPECT_EQ(w.len(), c.samples.size() / c.channels);
    // A fresh directory for the block reader, so the file it opens is written independently of the
    // one read_bytes used.
    TempDir dir;
    expect_blocks_read_as_whole(dir.write("in.wav", c.bytes));
  }
}

// The scale factors are single-precision numbers and the product is rounded
// to single precision: 16384 does not give 0.5, and the most negative 24-bit
// code lands just below -1.
TEST(WavReadTest, ScalesIntegersInSinglePrecision) {
  // If the scaling were done in double and then rounded, 16384 would still not give 0.5; the exact
  // expected double pins the single-precision product.
  const WavData w16 = read_bytes(wav(fmt_body(1, 1, 48000, 16, 2), pcm16({16384, 32767})));
  EXPECT_EQ(static_cast<double>(w16.samples[0]), 0.5000152587890625);
  EXPECT_EQ(static_cast<double>(w16.samples[1]), 1.0);
  // The most negative code divided by the positive maximum goes beyond -1: -8388608 gives
  // -1.0000001192092896.
  const WavData w24 = read_bytes(wav(fmt_body(1, 1, 48000, 24, 3), pcm24({8388607, -8388608})));
  EXPECT_EQ(static_cast<double>(w24.samples[0]), 1.0);
  EXPECT_EQ(static_cast<double>(w24.samples[1]), -1.0000001192092896);
}

TEST(WavReadTest, KeepsTheFormatFields) {
  // Fields written by hand: PCM tag, 2 channels, 44100 Hz, byte rate 44100 * 4 = 176400, block
  // align 4, 16 bits; all consistent, so the header passes and the rate must come through as given
  // rather than as 48000.
  std::string fmt;
  put_u16(fmt, 1);
  put_u16(fmt, 2);
  put_u32(fmt, 44100);
  put_u32(fmt, 44100 * 4);
  put_u16(fmt, 4);
  put_u16(fmt, 16);
  const WavData w = read_bytes(wav(fmt, pcm16({1, 2, 3, 4})));
  EXPECT_EQ(w.sample_rate, 44100u);
  EXPECT_EQ(w.channels, 2);
  // 4 samples in 2 channels are 2 frames.
  EXPECT_EQ(w.len(), 2u);
}

// One fmt body that reads as empty when its data chunk holds no bytes.
struct EmptyCase {
  const char* name;
  std::string fmt;
};

// A layout is judged when a sample is read: with no samples the file reads
// as empty, even in a layout whose samples would be refused.
TEST(WavReadTest, EmptyDataChunkReadsAsEmptyWhateverTheLayout) {
  // The last four layouts appear in the refusal table, where a single sample makes them fail; here
  // with no samples they must read as empty.
  const EmptyCase cases[] = {
      {"pcm16", fmt_body(1, 2, 48000, 16, 2)},
      {"24 valid bits in 4 bytes", fmt_extensible(1, 32, 24)},
      {"16 valid bits in 3 bytes", fmt_extensible(1, 24, 16)},
      {"float with 24 valid bits", fmt_extensible(1, 32, 24, kSubFloat)},
      {"float in 8 bytes", fmt_extensible(1, 64, 32, kSubFloat)},
  };
  for (const EmptyCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The empty string gives a data chunk of size 0.
    const WavData w = read_bytes(wav(c.fmt, ""));
    EXPECT_TRUE(w.samples.empty());
    EXPECT_EQ(w.len(), 0u);
  }
}

// --- chunk walk ---------------------------------------------------------------

struct WalkCase {
  const char* name;
  std::string chunks;
};

// Every case must give the same mono 48000 Hz integer file of two samples, whatever sits around
// the fmt and data chunks.
TEST(WavReadTest, WalksPastOtherChunksAndStopsAtData) {
  const std::string fmt = fmt_chunk(fmt_body(1, 1, 48000, 16, 2));
  const std::string data = chunk("data", pcm16({100, -100}));
  // The length is given explicitly because the literal holds NUL bytes, which would end a plain
  // const char* construction early; the body is an INFO list of one 6-byte sub-chunk.
  const std::string list = chunk("LIST", std::string("INFOISFT\x06\0\0\0sonivx", 18));
  // A 4-byte fact body holding the value 2.
  const std::string fact = chunk("fact", std::string("\x02\0\0\0", 4));
  // The "later fmt" case first declares float stereo at 8000 Hz; expecting mono, 48000 and
  // integers shows the later fmt wins. Cases with bytes after data, including garbage or a near-4
  // GiB claim, show the walk stops at the first data chunk.
  const WalkCase cases[] = {
      {"LIST before fmt", list + fmt + data},
      {"LIST between fmt and data", fmt + list + data},
      {"empty unknown chunk", chunk("junk", "") + fmt + data},
      {"fact before and after fmt", fact + fmt + fact + data},
      {"chunks after data", fmt + data + list + chunk("data", pcm16({1, 2, 3, 4}))},
      {"garbage after data", fmt + data + "LIST\xff\xff\xff\xff"},
      {"a later fmt replaces an earlier one",
       fmt_chunk(fmt_body(3, 2, 8000, 32, 4)) + list + fmt + data},
      {"odd LIST chunk and its pad byte", chunk("LIST", "abc") + std::string(1, '\0') + fmt + data},
      {"odd chunk between fmt and data", fmt + chunk("note", "x") + std::string(1, '\0') + data},
      {"fact chunk longer than 4 bytes", chunk("fact", std::string(12, '\x07')) + fmt + data},
      {"odd fact chunk", chunk("fact", std::string(5, '\x07')) + std::string(1, '\0') + fmt + data},
      {"a chunk that claims almost 4 GiB after data",
       fmt + data + std::string("big \xfe\xff\xff\xff", 8)},
  };
  for (const WalkCase& c : cases) {
    SCOPED_TRACE(c.name);
    const WavData w = read_bytes(riff(c.chunks));
    EXPECT_EQ(w.sample_rate, 48000u);
    EXPECT_EQ(w.channels, 1);
    EXPECT_EQ(w.sample_format, SampleFormat::kInt);
    ASSERT_EQ(w.samples.size(), 2u);
    // Code 100 times the 16-bit factor, formed in single precision just as the reader is expected
    // to form it.
    EXPECT_EQ(w.samples[0], 100 * 3.0518509447574615e-05f);
    EXPECT_EQ(w.samples[1], -100 * 3.0518509447574615e-05f);
  }
}

// Enough samples for several read blocks, an odd count of them, and a chunk
// larger than the reader's buffer to skip before the data.
TEST(WavReadTest, ReadsLongFilesWhole) {
  // An odd frame count, stereo, enough for several blocks.
  constexpr size_t kFrames = 150001;
  std::vector<int32_t> codes16(2 * kFrames);
  std::vector<int32_t> codes24(2 * kFrames);
  for (size_t k = 0; k < codes16.size(); ++k) {
    // Stepping by 7919 modulo 65536 spreads codes over the whole 16-bit range, and subtracting
    // 32768 moves them to -32768..32767.
    codes16[k] = static_cast<int32_t>((k * 7919) % 65536) - 32768;
    // The same idea over 24 bits: codes land in -8388608..8388607.
    codes24[k] = static_cast<int32_t>((k * 104729) % 16777216) - 8388608;
  }
  // 200000 zero bytes: an even length, so no pad byte is needed after the chunk.
  const std::string padding = chunk("JUNK", std::string(200000, '\0'));
  // The skipped chunk comes before fmt for 16-bit and between fmt and data for 24-bit, so both
  // places in the walk are tried.
  const WavData w16 =
      read_bytes(riff(padding + fmt_chunk(fmt_body(1, 2, 48000, 16, 2)) +
                      chunk("data", pcm16(codes16))));
  const WavData w24 =
      read_bytes(riff(fmt_chunk(fmt_body(1, 2, 48000, 24, 3)) + padding +
                      chunk("data", pcm24(codes24))));
  ASSERT_EQ(w16.samples.size(), codes16.size());
  ASSERT_EQ(w24.samples.size(), codes24.size());
  for (size_t k = 0; k < codes16.size(); ++k) {
    // The expected value is built as float code times float factor, so exact equality tests the
    // reader's rounding, not only closeness.
    ASSERT_EQ(w16.samples[k], static_cast<float>(codes16[k]) * 3.0518509447574615e-05f) << k;
    ASSERT_EQ(w24.samples[k], static_cast<float>(codes24[k]) * 1.1920930376163597e-07f) << k;
  }
  // 2 * 150001 samples in 2 channels give 150001 frames.
  EXPECT_EQ(w16.len(), kFrames);
}

// A pipe cannot seek: chunks before the data are skipped by reading them.
TEST(WavReadTest, ReadsFromAPipe) {
#if !SONIVEX_POSIX_TESTS
  // Skipped, not failed, where named pipes are unavailable.
  GTEST_SKIP() << "needs a named pipe (mkfifo), which this system does not have";
#else
  TempDir dir;
  const std::string path = (dir.path() / "pipe.wav").string();
  // Opening a FIFO blocks until the other end is opened too, so a reader and a writer must run at
  // once.
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  // The 100001-byte JUNK chunk is odd, so its pad byte follows; the reader has to read through it,
  // since a pipe cannot seek past it.
  const std::string bytes = riff(chunk("JUNK", std::string(100001, 'j')) + std::string(1, '\0') +
                                 fmt_chunk(fmt_body(1, 1, 48000, 16, 2)) +
                                 chunk("data", pcm16({16384, -32768})));
  // The writer runs in its own thread because opening for writing blocks until WavData::read opens
  // the pipe; the temporary ofstream closes at the end of the statement, which the reader sees as
  // end of file.
  std::thread writer([&] { std::ofstream(path, std::ios::binary) << bytes; });
  const Result<WavData> w = WavData::read(path);
  // Joined only after the read returns; joining first would block, since the writer's open waits
  // for the reader.
  writer.join();
  ASSERT_OK(w);
  // 16384 gives 0.5000152587890625 and -32768 gives -1.000030517578125.
  EXPECT_EQ(bits_of(w->samples), bits_of({0.5000152587890625f, -1.000030517578125f}));

  // A pipe cannot be sized in advance nor read again: the block reader reads
  // it whole when it opens it, and runs its passes over the samples in memory.
  std::thread block_writer([&] { std::ofstream(path, std::ios::binary) << bytes; });
  Result<WavBlockReader> reader = WavBlockReader::open(path);
  block_writer.join();
  ASSERT_OK(reader);
  EXPECT_TRUE(reader->in_memory());
  // Block 3 over two mono samples ends the pass inside the first block.
  for (const size_t block : {size_t{1}, size_t{3}}) {
    EXPECT_EQ(bits_of(read_pass(*reader, block)), bits_of(w->samples));
  }
#endif
}

// Files of many blocks, read again from the start for each pass.
TEST(WavBlockReaderTest, ReadsRegularFilesInBlocksInEveryPass) {
  // The fixtures written by real tools, each run through every block size and pass.
  for (const char* name : {"pcm16.wav", "pcm16_list.wav", "pcm16_3ch_extensible.wav", "pcm24.wav",
                           "pcm24_extensible.wav", "float32.wav", "float32_extensible.wav"}) {
    SCOPED_TRACE(name);
    expect_blocks_read_as_whole(kFixtures + name);
  }
  TempDir dir;
  // 70001 codes from the same stride as above; one is dropped below so 70000 samples form 35000
  // stereo frames.
  std::vector<int32_t> codes(70001);
  for (size_t k = 0; k < codes.size(); ++k) codes[k] = static_cast<int32_t>(k * 7919 % 65536) - 32768;
  codes.pop_back();  // whole stereo frames
  // An odd LIST before fmt with its pad byte, and another chunk after data that the reader never
  // reaches.
  const std::string path =
      dir.write("long.wav", riff(chunk("LIST", "abc") + std::string(1, '\0') +
                                 fmt_chunk(fmt_body(1, 2, 48000, 16, 2)) +
                                 chunk("data", pcm16(codes)) + chunk("LIST", "after")));
  expect_blocks_read_as_whole(path);
  Result<WavBlockReader> reader = WavBlockReader::open(path);
  ASSERT_OK(reader);
  // A regular file is not held in memory: each pass reads the file again from the start, unlike
  // the pipe case.
  EXPECT_FALSE(reader->in_memory());
}

// A file whose header declares something else at the next pass is refused
// rather than read as the comparison's file.
TEST(WavBlockReaderTest, RefusesAFileThatChangedBetweenPasses) {
  // Three mono samples, so one pass in blocks of 2 gives 2 then 1.
  TempDir dir;
  const std::string path = dir.write("in.wav", wav(fmt_body(1, 1, 48000, 16, 2), pcm16({1, 2, 3})));
  Result<WavBlockReader> reader = WavBlockReader::open(path);
  ASSERT_OK(reader);
  EXPECT_EQ(read_pass(*reader, 2).size(), 3u);
  // The file is rewritten under the open reader with one sample fewer, so its data chunk no longer
  // matches the size seen when the reader opened it.
  dir.write("in.wav", wav(fmt_body(1, 1, 48000, 16, 2), pcm16({1, 2})));
  // The change is found when the next pass begins, before any samples of that pass are handed out;
  // the message carries the quoted path.
  EXPECT_STATUS(reader->start_pass(), kFatal,
                "wav file " + quote(path) + " changed while it was compared");
}

// --- files made by sox and ffmpeg -----------------------------------------------

struct FixtureCase {
  const char* file;
  uint16_t channels;
  uint16_t bits_per_sample;
  SampleFormat format;
};

TEST(WavFixtureTest, ReadsWhatRealToolsWrite) {
  const FixtureCase cases[] = {
      {"pcm16.wav", 1, 16, SampleFormat::kInt},
      {"pcm16_list.wav", 1, 16, SampleFormat::kInt},
      {"pcm16_3ch_extensible.wav", 3, 16, SampleFormat::kInt},
      {"pcm24.wav", 1, 24, SampleFormat::kInt},
      {"pcm24_extensible.wav", 1, 24, SampleFormat::kInt},
      {"float32.wav", 1, 32, SampleFormat::kFloat},
      {"float32_extensible.wav", 1, 32, SampleFormat::kFloat},
  };
  for (const FixtureCase& c : cases) {
    SCOPED_TRACE(c.file);
    const WavData w = read_file(kFixtures + c.file);
    EXPECT_EQ(w.sample_rate, 48000u);
    EXPECT_EQ(w.channels, c.channels);
    EXPECT_EQ(w.bits_per_sample, c.bits_per_sample);
    EXPECT_EQ(w.sample_format, c.format);
    EXPECT_EQ(w.len(), 192u);
  }
}

// Each pair holds the same samples behind different headers.
TEST(WavFixtureTest, HeaderLayoutDoesNotChangeTheSamples) {
  // Each pair differs only in the header form (a LIST chunk or the extensible fmt), so their
  // sample patterns must match bit for bit.
  const std::pair<const char*, const char*> pairs[] = {
      {"pcm16.wav", "pcm16_list.wav"},
      {"pcm24.wav", "pcm24_extensible.wav"},
      {"float32.wav", "float32_extensible.wav"},
  };
  // The trace names the second file of the pair, the one with the different header.
  for (const auto& [a, b] : pairs) {
    SCOPED_TRACE(b);
    EXPECT_EQ(bits_of(read_file(kFixtures + a).samples),
              bits_of(read_file(kFixtures + b).samples));
  }
}

// The bytes of a file parsed in memory read as the file itself.
TEST(WavFixtureTest, ParsingTheBytesReadsAsTheFile) {
  // Fixtures of several widths, channel counts and header forms, parsed from memory.
  for (const char* file : {"pcm16_list.wav", "pcm16_3ch_extensible.wav", "pcm24.wav",
                           "float32_extensible.wav"}) {
    SCOPED_TRACE(file);
    // Qualified as testing::read_file because the local read_file returns a WavData, not the
    // file's bytes.
    const std::string bytes = testing::read_file(kFixtures + file);
    const WavData parsed = value_or_failure(
        WavData::parse({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, file));
    const WavData read = read_file(kFixtures + file);
    EXPECT_EQ(bits_of(parsed.samples), bits_of(read.samples));
    EXPECT_EQ(parsed.channels, read.channels);
    EXPECT_EQ(parsed.bits_per_sample, read.bits_per_sample);
    EXPECT_EQ(parsed.sample_format, read.sample_format);
  }
}

// In memory as in a file: a data chunk that claims more than the bytes hold
// ends with the short-file message, and the name given stands in messages.
TEST(WavParseTest, RefusesLikeRead) {
  // The data chunk's size field claims far more than the six bytes that follow it.
  const std::string claims = riff(fmt_chunk(fmt_body(1, 1, 48000, 16, 2)) + "data" +
                                  std::string("\xfe\xff\xff\xff", 4) + pcm16({1, 2, 3}));
  const auto parse = [](const std::string& bytes, const std::string& name) {
    return WavData::parse({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, name);
  };
  // The same message as a file that ends early, though the bytes came from memory.
  EXPECT_STATUS(parse(claims, "x.wav"), kFatal, "Failed to read enough bytes.");
  // The 8-bit format passes the header and is refused at the sample; the name's quotes come back
  // escaped inside quotes.
  EXPECT_STATUS(parse(wav(fmt_body(1, 1, 48000, 8, 1), "\x80"), "a \"b\".wav"), kFatal,
                "wav file has unsupported format: \"a \\\"b\\\".wav\"");
}

// A 1 kHz sine at half scale, 48 samples a period: sox writes its peak as the
// 16-bit code 16384 and the float 0.5.
TEST(WavFixtureTest, SamplesHaveTheirValues) {
  // Each fixture holds 192 samples, four periods of 48.
  const std::vector<float> s16 = read_file(kFixtures + "pcm16.wav").samples;
  const std::vector<float> s24 = read_file(kFixtures + "pcm24.wav").samples;
  const std::vector<float> f32 = read_file(kFixtures + "float32.wav").samples;
  ASSERT_EQ(s16.size(), 192u);
  ASSERT_EQ(s24.size(), 192u);
  ASSERT_EQ(f32.size(), 192u);
  // Sample 0 is the sine at phase 0.
  EXPECT_EQ(s16[0], 0.0f);
  // A period of 48 samples puts sample 12 at a quarter period, the peak: 0.5 stored as 16384 reads
  // back as 0.5000152587890625.
  EXPECT_EQ(static_cast<double>(s16[12]), 0.5000152587890625);
  EXPECT_EQ(static_cast<double>(s24[12]), 0.5000000596046448);
  EXPECT_EQ(f32[12], 0.5f);
  // Sample 36 is three quarters of a period, the trough, the mirror of sample 12.
  EXPECT_EQ(static_cast<double>(s16[36]), -0.5000152587890625);
  for (size_t k = 0; k < s16.size(); ++k) {
    // The reference sine: 1000 Hz at 48000 Hz is 48 samples per period.
    const double expected = 0.5 * std::sin(2 * std::numbers::pi * 1000.0 * static_cast<double>(k) / 48000.0);
    // Tolerances follow each width's step: about 3e-5 for 16 bits allows 1e-4; about 1.2e-7 for 24
    // bits and float allows 1e-6.
    EXPECT_NEAR(s16[k], expected, 1e-4) << k;
    EXPECT_NEAR(s24[k], expected, 1e-6) << k;
    EXPECT_NEAR(f32[k], expected, 1e-6) << k;
  }
}

// The quick start's pair: same layout and length, different samples.
TEST(WavExamplesTest, ExamplePairIsComparable) {
  // The examples directory comes from a build macro, not the fixture directory.
  const WavData ref = read_file(SONIVEX_EXAMPLES_DIR "/ref.wav");
  const WavData cut = read_file(SONIVEX_EXAMPLES_DIR "/cut.wav");
  for (const WavData* w : {&ref, &cut}) {
    EXPECT_EQ(w->sample_rate, 48000u);
    EXPECT_EQ(w->channels, 2);
    EXPECT_EQ(w->bits_per_sample, 16);
    // 120000 frames at 48000 Hz are 2.5 seconds.
    EXPECT_EQ(w->len(), 120000u);
  }
  // Same layout and length but unequal samples, so a comparison of the pair has differences to
  // find.
  EXPECT_NE(ref.samples, cut.samples);
}

// channel(i) must pick samples i, i + channels, i + 2 * channels and so on from the interleaved
// buffer.
TEST(WavChannelTest, TakesEveryNthSample) {
  const WavData w = read_file(kFixtures + "pcm16_3ch_extensible.wav");
  // In this fixture channel 1 is the negated sine and channel 2 is silence, as the loop below
  // checks.
  const std::vector<float> sine = w.channel(0);
  const std::vector<float> negated = w.channel(1);
  const std::vector<float> silence = w.channel(2);
  ASSERT_EQ(sine.size(), 192u);
  ASSERT_EQ(negated.size(), 192u);
  ASSERT_EQ(silence.size(), 192u);
  for (size_t k = 0; k < 192; ++k) {
    // Channel 0 of 3 takes samples 0, 3, 6 and so on.
    EXPECT_EQ(sine[k], w.samples[3 * k]);
    EXPECT_EQ(negated[k], -sine[k]) << k;
    EXPECT_EQ(silence[k], 0.0f) << k;
  }
  EXPECT_EQ(static_cast<double>(sine[12]), 0.5000152587890625);
}

// One pass over the samples gives what channel(i) gives, also for a trailing
// partial frame (possible in a WavData built by hand).
TEST(WavChannelTest, SplitChannelsEqualsChannelByChannel) {
  // A 3-channel fixture and the stereo example, so both an odd and an even channel count are
  // checked.
  for (const std::string& name : {kFixtures + "pcm16_3ch_extensible.wav",
                                  std::string(SONIVEX_EXAMPLES_DIR "/ref.wav")}) {
    const WavData w = read_file(name);
    const std::vector<std::vector<float>> split = w.split_channels();
    ASSERT_EQ(split.size(), w.channels) << name;
    // split_channels must give one vector per channel, each equal to what channel(i) gives.
    for (uint16_t i = 0; i < w.channels; ++i) EXPECT_EQ(split[i], w.channel(i)) << name << " " << i;
  }
  // Built by hand: 8 samples in 3 channels are two whole frames plus a partial frame of 2 samples,
  // which no file that reads could produce.
  WavData partial;
  partial.channels = 3;
  partial.samples = {1, 2, 3, 4, 5, 6, 7, 8};
  const std::vector<std::vector<float>> split = partial.split_channels();
  ASSERT_EQ(split.size(), 3u);
  // The partial frame gives one more sample to channels 0 and 1 only, so channel 2 ends with 2
  // samples.
  EXPECT_EQ(split[0], (std::vector<float>{1, 4, 7}));
  EXPECT_EQ(split[1], (std::vector<float>{2, 5, 8}));
  EXPECT_EQ(split[2], (std::vector<float>{3, 6}));
  for (uint16_t i = 0; i < 3; ++i) EXPECT_EQ(split[i], partial.channel(i)) << i;
}

// An empty buffer may have no storage at all (data() null): every channel,
// the first and the others, is empty without touching it.
TEST(WavChannelTest, EmptyFileHasEmptyChannels) {
  // A stereo file with an empty data chunk; channel 1 is asked for, not only channel 0.
  const WavData w = read_bytes(wav(fmt_body(1, 2, 48000, 16, 2), ""));
  EXPECT_TRUE(w.channel(1).empty());
  // A default WavData has never had samples stored.
  WavData never_filled;
  never_filled.channels = 6;
  // The standard does not promise a null data() for an empty vector, so this asserts it to be sure
  // the null-storage path is the one tested.
  ASSERT_EQ(never_filled.samples.data(), nullptr);
  for (uint16_t i = 0; i < never_filled.channels; ++i) {
    EXPECT_TRUE(never_filled.channel(i).empty()) << i;
  }
  // Still one vector per channel, all six empty.
  const std::vector<std::vector<float>> split = never_filled.split_channels();
  ASSERT_EQ(split.size(), 6u);
  for (const std::vector<float>& channel : split) EXPECT_TRUE(channel.empty());
}

// A channel the file does not have has no samples.
TEST(WavChannelTest, ChannelBeyondTheChannelCountIsEmpty) {
  const WavData w = read_file(kFixtures + "pcm16_3ch_extensible.wav");
  ASSERT_EQ(w.channels, 3);
  // Index 3 is one past the last channel; UINT16_MAX is the largest index the type can hold.
  EXPECT_TRUE(w.channel(3).empty());
  EXPECT_TRUE(w.channel(UINT16_MAX).empty());
}

// --- refusals -------------------------------------------------------------------

struct RefusalCase {
  const char* name;
  std::string bytes;
  std::string message;
};

// Overwrites the first four bytes, the RIFF tag, of an otherwise valid file.
std::string with_tag(const char* tag) {
  std::string bytes = wav(fmt_body(1, 1, 48000, 16, 2), pcm16({1}));
  std::memcpy(bytes.data(), tag, 4);
  return bytes;
}

// A 16-byte fmt body with every field given, consistent or not.
std::string raw_fmt(uint16_t tag, uint16_t channels, uint32_t rate, uint32_t byte_rate,
                    uint16_t block_align, uint16_t bits) {
  // Unlike fmt_body, every field is given as is, so byte rate and block align can contradict the
  // rest.
  std::string body;
  put_u16(body, tag);
  put_u16(body, channels);
  put_u32(body, rate);
  put_u32(body, byte_rate);
  put_u16(body, block_align);
  put_u16(body, bits);
  return body;
}

// Shared messages: a short read, an unsupported layout, and a sample wider than its format allows.
const char* const kShort = "Failed to read enough bytes.";
const char* const kUnsupported = "unsupported wav format";
const char* const kTooWide = "sample too wide for its format";

// Within each group the cases follow the order the checks run, so an "X beats Y" case has both
// faults and expects X's message. In "unknown chunk longer than the file" the RIFF header takes 12
// bytes and the LIST id 4 more, so bytes 16 to 19 are the LIST size, set to its largest value.
std::vector<RefusalCase> refusal_cases() {
  // A valid 16-bit mono fmt chunk of 24 bytes, shared by the cases that fault elsewhere.
  const std::string fmt16 = fmt_chunk(fmt_body(1, 1, 48000, 16, 2));
  // A data chunk of two 16-bit samples, 12 bytes with its header.
  const std::string data = chunk("data", pcm16({1, 2}));
  // In "block align x rate overflows", 2 * 0x80000000 wraps to 0 in 32 bits, which equals the byte
  // rate 0, yet must be refused. In "container bits overflow", 0xFFFF * 8 wraps in 16 bits to
  // 0xFFF8, the bits field. In the last case byte 64 is the data size (12 + 8 + 40 = 60, plus the
  // id), set to 8 with no bytes after, and the layout refusal must come first.
  return {
      // RIFF header
      {"empty file", "", kShort},
      {"cut inside RIFF", "RIF", kShort},
      {"RIFX", with_tag("RIFX"), "no RIFF tag found"},
      {"RF64", with_tag("RF64"), "no RIFF tag found"},
      {"not WAVE", riff("").replace(8, 4, "AVI "), "no WAVE tag found"},
      {"cut before WAVE", std::string("RIFF\x04\0\0\0WA", 10), kShort},
      // chunk walk
      {"no chunks", riff(""), kShort},
      {"cut inside a chunk header", riff("fmt \x10\0"), kShort},
      {"no data chunk", riff(fmt16), kShort},
      {"unknown chunk longer than the file", riff(chunk("LIST", "abc") + fmt16 + data)
                                                  .replace(16, 4, "\xff\xff\xff\xff"),
       kShort},
      {"data before fmt", riff(chunk("data", pcm16({1})) + fmt16), "missing fmt chunk"},
      {"no fmt at all", riff(chunk("LIST", "abcd") + data), "missing fmt chunk"},
      // An odd-length chunk whose RIFF pad byte is missing at the end of the file.
      {"odd chunk without its pad byte", riff(fmt16 + chunk("LIST", "abc")), kShort},
      // fmt chunk, in the order the checks run
      {"fmt shorter than 16", riff(chunk("fmt ", fmt_body(1, 1, 48000, 16, 2).substr(0, 14)) +
                                   data),
       "invalid fmt chunk size"},
      {"fmt cut short by the end of file", riff(std::string("fmt \x10\0\0\0\x01\0\x01\0", 12)), kShort},
      {"zero channels", wav(raw_fmt(1, 0, 48000, 96000, 2, 16), ""),
       "file contains zero channels"},
      {"zero channels beats unknown tag", wav(raw_fmt(0x55, 0, 48000, 96000, 2, 16), ""),
       "file contains zero channels"},
      {"bits differ from block align", wav(raw_fmt(1, 1, 48000, 96000, 2, 24), ""),
       "inconsistent fmt chunk"},
      {"byte rate differs", wav(raw_fmt(1, 1, 48000, 96001, 2, 16), ""),
       "inconsistent fmt chunk"},
      {"block align x rate overflows 32 bits",
       wav(raw_fmt(1, 1, 0x80000000u, 0, 2, 16), ""), "inconsistent fmt chunk"},
      {"container bits overflow 16 bits", wav(raw_fmt(1, 1, 1, 0xFFFF, 0xFFFF, 0xFFF8), ""),
       "inconsistent fmt chunk"},
      {"inconsistent beats bits 0", wav(raw_fmt(1, 1, 48000, 1, 0, 0), ""),
       "inconsistent fmt chunk"},
      {"bits 0", wav(raw_fmt(1, 2, 48000, 48000, 1, 0), ""), "bits per sample is 0"},
      {"bits 0 beats unknown tag", wav(raw_fmt(7, 1, 48000, 0, 0, 0), ""),
       "bits per sample is 0"},
      // plain PCM
      {"pcm fmt 20", wav(fmt_body(1, 1, 48000, 16, 2) + std::string(4, '\0'), pcm16({1})),
       "unexpected fmt chunk size"},
      {"pcm fmt 18, 32 bits", wav(fmt18(1, 1, 32, 4), int_in_containers({1}, 4)),
       "bits per sample is not 8 or 16"},
      {"pcm fmt 40, 32 bits", wav(fmt40_pcm(1, 32), int_in_containers({1}, 4)),
       "bits per sample is not 8 or 16"},
      {"pcm fmt 18, 40 bits", wav(fmt18(1, 1, 40, 5), int_in_containers({1}, 5)),
       "bits per sample is not 8 or 16"},
      // IEEE float
      {"float fmt 18, extension 2", wav(fmt18(3, 1, 32, 4, 2), float32({1})),
       "unexpected WAVEFORMATEX size"},
      {"float fmt 20", wav(fmt_body(3, 1, 48000, 32, 4) + std::string(4, '\0'), float32({1})),
       "unexpected fmt chunk size"},
      {"float fmt 40", wav(fmt18(3, 1, 32, 4, 22) + std::string(22, '\0'), float32({1})),
       "unexpected fmt chunk size"},
      {"float fmt size beats bits", wav(fmt_body(3, 1, 48000, 64, 8) + std::string(4, '\0'), ""),
       "unexpected fmt chunk size"},
      {"float 64 bits", wav(fmt_body(3, 1, 48000, 64, 8), int_in_containers({1}, 8)),
       "bits per sample is not 32"},
      {"float 16 bits, fmt 18", wav(fmt18(3, 1, 16, 2), pcm16({1})),
       "bits per sample is not 32"},
      // extensible
      {"extensible fmt 18", wav(fmt18(0xFFFE, 1, 16, 2, 0), pcm16({1})),
       "unexpected fmt chunk size"},
      {"extensible extension 0", wav(fmt_extensible(1, 16, 16, kSubPcm, 0), pcm16({1})),
       "unexpected WAVEFORMATEXTENSIBLE size"},
      {"extensible A-law sub-format", wav(fmt_extensible(1, 16, 16, 0x06), pcm16({1})),
       kUnsupported},
      {"extensible foreign identifier",
       wav(fmt_extensible(1, 16, 16).replace(39, 1, "\x72"), pcm16({1})), kUnsupported},
      // format tags
      {"ADPCM tag", wav(fmt_body(2, 1, 48000, 16, 2), pcm16({1})), kUnsupported},
      {"A-law tag", wav(fmt_body(6, 1, 48000, 8, 1), "\x55"), kUnsupported},
      // data chunk
      {"odd data length", wav(fmt_body(1, 1, 48000, 16, 2), "\x01\x02\x03"),
       "data chunk length is not a multiple of sample size"},
      {"data length not whole frames", wav(fmt_body(1, 2, 48000, 16, 2), pcm16({1, 2, 3})),
       "invalid data chunk length"},
      {"data longer than the file", riff(fmt16 + chunk("data", pcm16({1, 2}))).substr(0, 46),
       kShort},
      {"24-bit data cut mid-sample", riff(fmt_chunk(fmt_body(1, 1, 48000, 24, 3)) +
                                          chunk("data", pcm24({1, 2})))
                                         .substr(0, 48),
       kShort},
      // sample layouts, judged at the first sample
      {"24 valid bits in 4 bytes", wav(fmt_extensible(1, 32, 24), int_in_containers({1}, 4)),
       kUnsupported},
      {"24 valid bits in 2 bytes", wav(fmt_extensible(1, 16, 24), pcm16({1})), kUnsupported},
      {"24 valid bits in 8 bytes", wav(fmt_extensible(1, 64, 24), int_in_containers({1}, 8)),
       kTooWide},
      {"16 valid bits in 3 bytes", wav(fmt_extensible(1, 24, 16), pcm24({1})), kTooWide},
      {"16 valid bits in 4 bytes", wav(fmt_extensible(1, 32, 16), int_in_containers({1}, 4)),
       kTooWide},
      {"float 24 valid bits", wav(fmt_extensible(1, 32, 24, kSubFloat), float32({1})),
       kUnsupported},
      {"float 16 bits in 2 bytes", wav(fmt_extensible(1, 16, 16, kSubFloat), pcm16({1})),
       kUnsupported},
      {"float 32 valid bits in 8 bytes",
       wav(fmt_extensible(1, 64, 32, kSubFloat), int_in_containers({1}, 8)), kTooWide},
      {"layout refused before a short read", wav(fmt_extensible(1, 32, 24), "").replace(
                                                 64, 4, std::string("\x08\0\0\0", 4)),
       kUnsupported},
  };
}

// Each malformed input goes through all three entry points, which must report the same fatal
// message.
TEST(WavReadTest, RefusesMalformedFilesWithTheFaultsText) {
  for (const RefusalCase& c : refusal_cases()) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.write("bad.wav", c.bytes);
    EXPECT_STATUS(WavData::read(path), kFatal, c.message);
    // Blocks are refused at the header, with a data chunk longer than the
    // file among the faults, before any sample is compared.
    EXPECT_STATUS(WavBlockReader::open(path), kFatal, c.message);
    // parse gets the path only as its name, so any message naming the file matches the one from
    // read.
    EXPECT_STATUS(
        WavData::parse({reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size()}, path),
        kFatal, c.message);
  }
}

// Integer widths other than 16 and 24 pass the header and stop with the file
// name, even when the data chunk is empty.
TEST(WavReadTest, RefusesOtherIntegerWidthsNamingTheFile) {
  // Cases whose headers are accepted and whose integer width is not; the last has no samples at
  // all.
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"8-bit PCM", wav(fmt_body(1, 1, 48000, 8, 1), "\x80\x81")},
      {"8-bit PCM, fmt 18", wav(fmt18(1, 1, 8, 1), "\x80\x81")},
      {"32-bit PCM, fmt 16", wav(fmt_body(1, 1, 48000, 32, 4), int_in_containers({1}, 4))},
      {"20 valid bits in 3 bytes", wav(fmt_extensible(1, 24, 20), pcm24({1}))},
      {"32 valid bits, extensible", wav(fmt_extensible(1, 32, 32), int_in_containers({1}, 4))},
      {"8-bit PCM, no samples", wav(fmt_body(1, 1, 48000, 8, 1), "")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    // Quotes and a tab are escaped in the message; Windows names cannot hold
    // them, but their backslashes are escaped too.
    const std::string path =
        dir.write(SONIVEX_POSIX_TESTS ? "odd \"name\"\t.wav" : "odd 'name' .wav", c.bytes);
    // Unlike the layout refusals in the table, this message carries the quoted file name.
    EXPECT_STATUS(WavData::read(path), kFatal, "wav file has unsupported format: " + quote(path));
    EXPECT_STATUS(WavBlockReader::open(path), kFatal,
                  "wav file has unsupported format: " + quote(path));
  }
}

TEST(WavFixtureTest, RefusesOtherIntegerWidthsFromRealTools) {
  // These paths need no escaping, so the expected message quotes them with plain quote marks.
  for (const char* file : {"pcm8.wav", "pcm32_extensible.wav"}) {
    const std::string path = kFixtures + file;
    EXPECT_STATUS(WavData::read(path), kFatal,
                  "wav file has unsupported format: \"" + path + "\"");
  }
}

TEST(WavReadTest, ReportsFilesThatCannotBeOpenedOrRead) {
  TempDir dir;
  // A newline in the name, so the expected message depends on quote() escaping it.
  const std::string missing = (dir.path() / "missing\n.wav").string();
  EXPECT_STATUS(WavData::read(missing), kFatal,
                "cannot open wav file " + quote(missing) + ": No such file or directory");
  const std::string directory = dir.path().string();
  // Opening a directory can succeed; the failure comes at the read, hence "cannot read" rather
  // than "cannot open".
  EXPECT_STATUS(WavData::read(directory), kFatal,
                "cannot read wav file " + quote(directory) + ": Is a directory");
  // The explicit length keeps the embedded NUL; the open fails with "Invalid argument", and the
  // message shows the NUL escaped as \0.
  const std::string with_nul("a\0b.wav", 7);
  EXPECT_STATUS(WavData::read(with_nul), kFatal,
                "cannot open wav file \"a\\0b.wav\": Invalid argument");
  EXPECT_STATUS(WavBlockReader::open(missing), kFatal,
                "cannot open wav file " + quote(missing) + ": No such file or directory");
  EXPECT_STATUS(WavBlockReader::open(directory), kFatal,
                "cannot read wav file " + quote(directory) + ": Is a directory");
}

#if !defined(__SANITIZE_ADDRESS__) && SONIVEX_POSIX_TESTS
// In a child process of its own, as the cap would hold for every later test:
// the child writes the status's message to standard error and ends with a
// status that tells its kind (0 for success).
void read_with_address_space_cap(const std::string& path, rlim_t bytes) {
  // Soft and hard limits are both set, so the child cannot raise the cap back.
  const rlimit cap = {bytes, bytes};
  setrlimit(RLIMIT_AS, &cap);
  // The read runs under the cap; only its status is kept.
  const Status status = WavData::read(path).status();
  std::fprintf(stderr, "%s\n", status.message().c_str());
  // _Exit ends the child at once without running exit handlers; stderr is unbuffered, so the
  // message is already written.
  std::_Exit(static_cast<int>(status.kind()));
}
#endif

// A data chunk that claims 4 GiB in a tiny file must not make the reader ask
// for memory for 2^31 samples up front: with the address space capped at
// 1 GiB the read still fails with the short-file message.
TEST(WavReadDeathTest, ClaimedDataLengthDoesNotDecideMemory) {
#if defined(__SANITIZE_ADDRESS__)
  // Skipped under AddressSanitizer, whose own reservations exceed the cap.
  GTEST_SKIP() << "AddressSanitizer reserves more address space than the cap";
#elif !SONIVEX_POSIX_TESTS
  GTEST_SKIP() << "needs an address space limit (setrlimit), which this system does not have";
#else
  TempDir dir;
  // Six bytes of samples behind a data size field that claims almost 4 GiB.
  const std::string path =
      dir.write("claims.wav", riff(fmt_chunk(fmt_body(1, 1, 48000, 16, 2)) + "data" +
                                   std::string("\xfe\xff\xff\xff", 4) + pcm16({1, 2, 3})));
  // EXPECT_EXIT runs the function in a child process, so the cap never reaches later tests; it
  // expects the fatal kind as the exit code and exactly the short-read message plus a newline on
  // stderr.
  EXPECT_EXIT(read_with_address_space_cap(path, 1ull << 30),
              ::testing::ExitedWithCode(static_cast<int>(StatusKind::kFatal)),
              ::testing::Eq(std::string(kShort) + "\n"));
#endif
}

}  // namespace
}  // namespace sonivex
