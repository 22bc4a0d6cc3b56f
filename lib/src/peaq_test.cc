#include "lib/src/peaq.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "support/address_space.h"
#include "support/raw_audio.h"
#include "support/status_testing.h"

namespace sonivex {
namespace {

using testing::value_or_failure;

LoudnessMatrix compute(std::span<const float> samples, double playback_level = 92) {
  return value_or_failure(LoudnessMatrix::compute(samples, 48000, playback_level));
}

std::vector<float> speech() {
  return testing::read_raw_s16(std::string(SONIVEX_FIXTURES_DIR) + "/loudness/speech.s16");
}

// FNV-1a over the bit patterns of all values, in order.
uint64_t digest(const std::vector<float>& values) {
  uint64_t hash = 0xcbf29ce484222325u;
  for (float v : values) {
    const uint32_t bits = std::bit_cast<uint32_t>(v);
    for (int byte = 0; byte < 4; ++byte) {
      hash ^= (bits >> (8 * byte)) & 0xffu;
      hash *= 0x100000001b3u;
    }
  }
  return hash;
}

TEST(LoudnessMatrixTest, FramesCoverTheChannelInStepsOf96) {
  struct Case {
    size_t samples;
    size_t frames;
  };
  for (const Case c :
       {Case{0, 0}, Case{1, 1}, Case{96, 1}, Case{97, 2}, Case{1920, 20}, Case{48000, 500}}) {
    const LoudnessMatrix m = compute(std::vector<float>(c.samples, 0.25f));
    EXPECT_EQ(m.frames, c.frames) << c.samples;
    EXPECT_EQ(m.bands, 40u);
    EXPECT_EQ(m.hop, 96u);
    EXPECT_EQ(m.data.size(), (c.frames + 9) * 40) << c.samples;
  }
}

TEST(LoudnessMatrixTest, SilenceIsZeroAtAnyLevel) {
  for (double level : {0.0, 92.0, 130.0}) {
    const LoudnessMatrix m = compute(std::vector<float>(5000, 0.0f), level);
    EXPECT_TRUE(std::all_of(m.data.begin(), m.data.end(), [](float v) { return v == 0.0f; }))
        << level;
  }
}

TEST(LoudnessMatrixTest, ValueReadsRowFramePlusNine) {
  const LoudnessMatrix m = compute(speech());
  ASSERT_EQ(m.frames, 1000u);
  EXPECT_EQ(m.value(0, 0), m.data[9 * 40]);
  EXPECT_EQ(m.value(500, 17), m.data[509 * 40 + 17]);
  EXPECT_EQ(m.value(999, 39), m.data.back());
}

// A 1 kHz tone in samples [9600, 14400), frames 100 to 149. Its onset and
// offset splash energy into low bands; that splash peaks exactly at the
// frames where the tone starts and stops, so the padding puts the channel's
// frames where they belong.
TEST(LoudnessMatrixTest, FramesLineUpWithTheChannel) {
  std::vector<float> x(48000, 0.0f);
  for (size_t i = 9600; i < 14400; ++i) {
    x[i] = static_cast<float>(0.1 * std::sin(2.0 * std::numbers::pi * 1000.0 * i / 48000.0));
  }
  const LoudnessMatrix m = compute(x);
  auto loudest_frame = [&m](size_t band, size_t begin, size_t end) {
    size_t best = begin;
    for (size_t f = begin; f < end; ++f) {
      if (m.value(f, band) > m.value(best, band)) best = f;
    }
    return best;
  };
  EXPECT_EQ(loudest_frame(5, 85, 125), 100u);
  EXPECT_EQ(loudest_frame(5, 135, 175), 150u);
  EXPECT_EQ(m.value(90, 11), 0.0f);
  EXPECT_GT(m.value(125, 11), 3.0f);
}

TEST(LoudnessMatrixTest, ComputingTwiceGivesTheSameMatrix) {
  const std::vector<float> x = speech();
  const LoudnessMatrix a = compute(x);
  const LoudnessMatrix b = compute(x);
  EXPECT_EQ(a.data, b.data);
  EXPECT_EQ(a.frames, b.frames);
}

// Pins the current digits of the loudness model for real speech at the
// default playback level: any change in arithmetic, order of operations or
// rounding points changes this digest. A change here changes every MLD value
// users compare across machines; only update it for an intended change of the
// model's output.
TEST(LoudnessMatrixTest, SpeechGivesThePinnedDigits) {
  const std::vector<float> x = speech();
  ASSERT_EQ(x.size(), 96000u);
  const LoudnessMatrix m = compute(x);
  ASSERT_EQ(m.frames, 1000u);
  EXPECT_EQ(digest(m.data), 7858438182572361127u);
  EXPECT_EQ(m.value(200, 10), 0x1.e714e6p-2f);  // 0.475665659
  EXPECT_EQ(m.value(400, 20), 0x1.0ec27ap+0f);  // 1.05765498
  EXPECT_EQ(m.value(600, 30), 0x1.ef02bcp-1f);  // 0.966817737
}

TEST(LoudnessMatrixTest, SampleRateMustBe48k) {
  EXPECT_STATUS(
      LoudnessMatrix::compute(std::vector<float>(10, 0.0f), 44100, 92), kInvariant,
      "assertion `left == right` failed: the loudness engine requires a 48 kHz sample rate\n"
      "  left: 44100\n right: 48000");
}

// value() does not check its indices (the MLD evaluation checks its frame
// ranges once per segment); the last frame's last band is the last value.
TEST(LoudnessMatrixTest, LastValueIsTheLastFrameAndBand) {
  const LoudnessMatrix m = compute(std::vector<float>(200, 0.5f));
  ASSERT_EQ(m.frames, 3u);
  ASSERT_EQ(m.bands, 40u);
  EXPECT_EQ(m.value(2, 39), m.data.back());
}

// 2^31 − 960 samples would overflow the engine's 32-bit counts. The samples
// are address space only (never touched): the length check comes first.
TEST(LoudnessMatrixTest, ChannelTooLongForTheModel) {
  const size_t n = size_t{2147482688};
  const testing::ReservedAddressSpace reserved(n * sizeof(float));
  void* space = reserved.data();
  if (space == nullptr) GTEST_SKIP() << "no 8 GiB of address space to reserve";
  const std::span<const float> samples(static_cast<const float*>(space), n);
  EXPECT_STATUS(LoudnessMatrix::compute(samples, 48000, 92), kFatal,
                "channel of 2147482688 samples is too long for the loudness model (at most "
                "2147482687 samples)");
}

}  // namespace
}  // namespace sonivex
