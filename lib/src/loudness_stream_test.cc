// The loudness of a channel fed in blocks against the whole channel's
// matrix: the same frames bit for bit, however the blocks are cut and
// however late the frames are taken.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "lib/src/peaq.h"
#include "support/raw_audio.h"
#include "support/status_testing.h"

namespace sonivex {
namespace {

using testing::value_or_failure;

std::vector<uint32_t> bits_of(const std::vector<float>& v) {
  std::vector<uint32_t> out;
  for (float f : v) out.push_back(std::bit_cast<uint32_t>(f));
  return out;
}

// The matrix's frames without its settling rows.
std::vector<float> frames_of(const LoudnessMatrix& m) {
  return std::vector<float>(m.data.begin() + LoudnessMatrix::kSettlingRows * m.bands,
                            m.data.end());
}

TEST(LoudnessStreamTest, BlocksGiveTheWholeChannelsFrames) {
  const std::vector<float> speech =
      testing::read_raw_s16(std::string(SONIVEX_FIXTURES_DIR) + "/loudness/speech.s16");
  for (const size_t length : {size_t{0}, size_t{1}, size_t{95}, size_t{96}, size_t{1921},
                              speech.size()}) {
    const std::span<const float> samples(speech.data(), length);
    const LoudnessMatrix whole = value_or_failure(LoudnessMatrix::compute(samples, 48000, 92));
    for (const size_t block : {size_t{1}, size_t{96}, size_t{1000}, size_t{32768}}) {
      SCOPED_TRACE(std::to_string(length) + " samples, blocks of " + std::to_string(block));
      LoudnessStream stream = value_or_failure(LoudnessStream::create(length, 48000, 92, block));
      EXPECT_EQ(stream.frames(), whole.frames);
      EXPECT_EQ(stream.bands(), whole.bands);
      std::vector<float> frames;
      for (size_t pos = 0; pos < length; pos += block) {
        stream.feed(samples.subspan(pos, std::min(block, length - pos)));
        // Frames taken every other block: taking late changes nothing.
        if ((pos / block) % 2 == 0) stream.take_frames(frames);
      }
      stream.take_frames(frames);
      EXPECT_EQ(bits_of(frames), bits_of(frames_of(whole)));
    }
  }
}

TEST(LoudnessStreamTest, RefusesWhatTheWholeChannelIsRefused) {
  const std::vector<float> ten(10, 0.0f);
  const Status whole_rate = LoudnessMatrix::compute(ten, 44100, 92).status();
  ASSERT_FALSE(whole_rate.ok());
  EXPECT_STATUS(LoudnessStream::create(10, 44100, 92, 10), kInvariant, whole_rate.message());
  EXPECT_STATUS(LoudnessStream::create(uint64_t{1} << 31, 48000, 92, 32768), kFatal,
                "channel of 2147483648 samples is too long for the loudness model (at most "
                "2147482687 samples)");
}

}  // namespace
}  // namespace sonivex
