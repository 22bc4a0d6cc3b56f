// The excerpts of a comparison: where they lie (a second of unscaled time
// around the loudest channel's maximum, through each side's mapping), that
// they hold exactly the compared samples of that channel, the same from the
// files read in blocks and read whole, and their WAV file.
#include "lib/src/excerpt_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/reference/compare_whole_files.h"
#include "lib/src/compare_paths.h"
#include "lib/src/wav.h"
#include "sonivex/compare.h"

namespace sonivex {
namespace {

std::string fixture(const std::string& name) {
  return std::string(SONIVEX_FIXTURES_DIR "/e2e/") + name;
}

CompareOptions files(const std::string& ref, const std::string& cut) {
  CompareOptions options;
  options.ref_wav = ref;
  options.cut_wav = cut;
  options.excerpts = true;
  return options;
}

std::vector<float> channel_range(const WavData& wav, uint16_t channel, SampleRange range) {
  std::vector<float> out;
  for (uint64_t p = range.start; p < range.end; ++p) {
    out.push_back(wav.samples[p * wav.channels + channel]);
  }
  return out;
}

TEST(ExcerptTest, ASecondAroundTheLoudestChannelsMaximumOnBothPaths) {
  CompareOptions tsm = files(fixture("tsm_ref.wav"), fixture("tsm_cut.wav"));
  tsm.tsm_trace = std::string(SONIVEX_FIXTURES_DIR "/traces/tsm_trace.txt");
  const std::vector<CompareOptions> cases = {
      files(std::string(SONIVEX_EXAMPLES_DIR "/ref.wav"),
            std::string(SONIVEX_EXAMPLES_DIR "/cut.wav")),
      files(fixture("stereo_ref.wav"), fixture("stereo_cut.wav")),
      files(fixture("tone_ref.wav"), fixture("tone_longer.wav")),
      tsm,
  };
  for (const CompareOptions& options : cases) {
    const Result<Comparison> blocks = compare_files_in_blocks(options, 97);
    const Result<Comparison> whole = compare_whole_files(options);
    ASSERT_TRUE(blocks.ok() && whole.ok()) << options.cut_wav;
    ASSERT_TRUE(blocks->excerpts && whole->excerpts) << options.cut_wav;
    const Excerpts& e = *blocks->excerpts;
    const Report& report = blocks->report;
    // The channel holding the overall MLD.
    EXPECT_EQ(report.channels[e.channel].mld->max, report.overall_mld());
    // A second of unscaled time, inside the files, around the maximum.
    const WavData ref = WavData::read(options.ref_wav).value();
    const WavData cut = WavData::read(options.cut_wav).value();
    EXPECT_EQ(e.unscaled.len(), std::min<uint64_t>(48000, std::min(ref.len(), cut.len())));
    const SampleRange max_cut = report.channels[e.channel].mld->max_range_cut;
    EXPECT_LE(e.cut_range.start, max_cut.start) << options.cut_wav;
    EXPECT_GE(e.cut_range.end, max_cut.end) << options.cut_wav;
    if (!options.tsm_trace) {
      EXPECT_EQ(e.ref_range, e.unscaled);
      EXPECT_EQ(e.cut_range, e.unscaled);
    } else {
      EXPECT_EQ(e.ref_range, e.unscaled);  // the reference is not time-scaled
      EXPECT_LE(e.cut_range.end, cut.len());
    }
    // Exactly the compared samples of that channel, on both paths.
    EXPECT_EQ(e.ref, channel_range(ref, e.channel, e.ref_range));
    EXPECT_EQ(e.cut, channel_range(cut, e.channel, e.cut_range));
    EXPECT_EQ(whole->excerpts->ref, e.ref);
    EXPECT_EQ(whole->excerpts->cut, e.cut);
    EXPECT_EQ(whole->excerpts->cut_range, e.cut_range);
  }
}

TEST(ExcerptTest, NoneForBitExactFilesOrWithoutAsking) {
  CompareOptions same = files(fixture("stereo_ref.wav"), fixture("stereo_ref.wav"));
  same.evaluate_bit_exact = true;
  EXPECT_FALSE(compare_files(same)->excerpts.has_value());
  CompareOptions not_asked = files(fixture("stereo_ref.wav"), fixture("stereo_cut.wav"));
  not_asked.excerpts = false;
  EXPECT_FALSE(compare_files(not_asked)->excerpts.has_value());
}

TEST(ExcerptTest, TheWavFileHoldsTheSamplesExactly) {
  const std::vector<float> samples = {0.0f, -1.0f, 0.999969f, 1.5f, -0.0f, 1e-30f};
  const std::string bytes = excerpt_wav(samples, 44100);
  EXPECT_EQ(bytes.size(), 44 + 4 * samples.size());
  EXPECT_EQ(bytes.substr(0, 4), "RIFF");
  const std::string path = ::testing::TempDir() + "excerpt_test.wav";
  {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
  }
  const Result<WavData> read = WavData::read(path);
  std::remove(path.c_str());
  ASSERT_TRUE(read.ok()) << read.status().message();
  EXPECT_EQ(read->sample_rate, 44100u);
  EXPECT_EQ(read->channels, 1u);
  EXPECT_EQ(read->sample_format, SampleFormat::kFloat);
  EXPECT_EQ(read->samples, samples);
}

}  // namespace
}  // namespace sonivex
