// The public comparison calls: files and samples in memory give the same
// comparison, each kind of failure comes back with its text, and the
// loudness model on its own matches what the comparison uses.
#include "sonivex/compare.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "lib/src/peaq.h"
#include "lib/src/wav.h"
#include "sonivex/json_report.h"
#include "sonivex/loudness.h"
#include "support/status_testing.h"

namespace sonivex {
namespace {

const std::string kRef = SONIVEX_FIXTURES_DIR "/e2e/stereo_ref.wav";
const std::string kCut = SONIVEX_FIXTURES_DIR "/e2e/stereo_cut.wav";

CompareOptions options_for(const std::string& ref, const std::string& cut) {
  CompareOptions options;
  options.ref_wav = ref;
  options.cut_wav = cut;
  return options;
}

AudioBuffer buffer_of(const std::string& path) {
  Result<WavData> wav = WavData::read(path);
  EXPECT_OK(wav.status());
  AudioBuffer buffer;
  buffer.samples = wav->samples;
  buffer.sample_rate = wav->sample_rate;
  buffer.channels = wav->channels;
  buffer.bits_per_sample = wav->bits_per_sample;
  buffer.is_float = wav->sample_format == SampleFormat::kFloat;
  return buffer;
}

std::string document_of(const CompareOptions& options, const Result<Comparison>& outcome) {
  Result<std::string> document = json_document(options, outcome);
  EXPECT_OK(document.status());
  return document.ok() ? *document : "";
}

TEST(CompareTest, FilesAndSamplesInMemoryGiveTheSameComparison) {
  const CompareOptions options = options_for(kRef, kCut);
  const Result<Comparison> from_files = compare_files(options);
  ASSERT_OK(from_files.status());
  const Result<Comparison> from_samples =
      compare_samples(buffer_of(kRef), buffer_of(kCut), options);
  ASSERT_OK(from_samples.status());
  EXPECT_EQ(document_of(options, from_files), document_of(options, from_samples));
  EXPECT_FALSE(from_files->report.bit_exact);
  EXPECT_EQ(from_files->exit_status, 1);
  EXPECT_EQ(from_files->accepted_by, Acceptance::kNone);
  EXPECT_TRUE(from_files->loudness_evaluated);
  EXPECT_EQ(from_files->segment_mld.size(), 2u);
}

// What accepts files that differ, and what a NaN threshold does: nothing.
TEST(CompareTest, AcceptanceAndExitStatus) {
  CompareOptions options = options_for(kRef, kCut);
  const float overall = compare_files(options)->overall_mld;
  struct Case {
    std::optional<float> mld_max;
    bool no_fail;
    Acceptance accepted_by;
    int exit_status;
  };
  const Case cases[] = {
      {overall, false, Acceptance::kMldMax, 0},
      {std::nextafter(overall, 0.0f), false, Acceptance::kNone, 1},
      {std::nextafter(overall, 0.0f), true, Acceptance::kNoFail, 0},
      {std::nanf(""), false, Acceptance::kNone, 1},
  };
  for (const Case& c : cases) {
    options.mld_max = c.mld_max;
    options.no_fail = c.no_fail;
    const Result<Comparison> result = compare_files(options);
    ASSERT_OK(result.status());
    EXPECT_EQ(result->accepted_by, c.accepted_by);
    EXPECT_EQ(result->exit_status, c.exit_status);
  }
}

TEST(CompareTest, BitExactFilesRunTheModelOnlyWhenAsked) {
  CompareOptions options = options_for(kRef, kRef);
  Result<Comparison> plain = compare_files(options);
  ASSERT_OK(plain.status());
  EXPECT_TRUE(plain->report.bit_exact);
  EXPECT_FALSE(plain->loudness_evaluated);
  EXPECT_TRUE(plain->segment_mld.empty());
  EXPECT_EQ(plain->exit_status, 0);
  options.evaluate_bit_exact = true;
  Result<Comparison> evaluated = compare_files(options);
  ASSERT_OK(evaluated.status());
  EXPECT_TRUE(evaluated->loudness_evaluated);
  EXPECT_EQ(evaluated->segment_mld.size(), 2u);
  EXPECT_EQ(evaluated->overall_mld, 0.0f);
}

TEST(CompareTest, EachKindOfFailure) {
  EXPECT_STATUS(compare_files(options_for(kRef, "/no/such.wav")), kFatal,
                "cannot open wav file \"/no/such.wav\": No such file or directory");
  EXPECT_STATUS(compare_files(options_for(kRef, SONIVEX_FIXTURES_DIR "/e2e/tone_44k.wav")),
                kReportedError,
                "sample rate of 44100 is not supported; currently only 48 kHz is supported");
  AudioBuffer odd = buffer_of(kRef);
  odd.samples.pop_back();
  EXPECT_STATUS(compare_samples(odd, buffer_of(kCut), options_for("ref", "cut")), kFatal,
                "samples in memory: the sample count must be a multiple of a channel count of at "
                "least 1");
}

// Independent comparisons on several threads give what one gives alone.
TEST(CompareTest, IndependentComparisonsOnThreads) {
  const CompareOptions options = options_for(kRef, kCut);
  const std::string alone = document_of(options, compare_files(options));
  std::vector<std::string> documents(3);
  std::vector<std::thread> threads;
  for (std::string& document : documents) {
    threads.emplace_back([&document, &options] { document = document_of(options, compare_files(options)); });
  }
  for (std::thread& thread : threads) thread.join();
  for (const std::string& document : documents) EXPECT_EQ(document, alone);
}

TEST(LoudnessTest, TheModelAloneMatchesTheComparisonsMatrix) {
  std::vector<float> samples(48000);
  for (size_t i = 0; i < samples.size(); ++i) {
    samples[i] = 0.25f * static_cast<float>((i * 7919) % 200) / 200.0f - 0.125f;
  }
  ASSERT_OK_AND_ASSIGN(const Loudness loudness, compute_loudness(samples, 80.0));
  ASSERT_OK_AND_ASSIGN(const LoudnessMatrix matrix,
                       LoudnessMatrix::compute(samples, 48000, 80.0));
  ASSERT_EQ(loudness.bands, kLoudnessBands);
  ASSERT_EQ(loudness.frames, matrix.frames);
  EXPECT_EQ(loudness.frames, samples.size() / kLoudnessFrameSamples);
  for (size_t f = 0; f < loudness.frames; ++f) {
    for (size_t b = 0; b < loudness.bands; ++b) ASSERT_EQ(loudness.at(f, b), matrix.value(f, b));
  }
}

}  // namespace
}  // namespace sonivex
