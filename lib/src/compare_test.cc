// The public comparison calls: files and samples in memory give the same
// comparison, each kind of failure comes back with its text, and the
// loudness model on its own matches what the comparison uses.
#include "sonivex/compare.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "lib/src/compare_paths.h"
#include "lib/src/peaq.h"
#include "lib/src/wav.h"
#include "sonivex/json_report.h"
#include "sonivex/loudness.h"
#include "support/status_testing.h"
#include "support/temp_dir.h"
#include "support/wav_builder.h"

namespace sonivex {
namespace {

// The two stereo fixtures differ, so most tests here expect a comparison that is not bit-exact.
// Each path is built at compile time from SONIVEX_FIXTURES_DIR.
const std::string kRef = SONIVEX_FIXTURES_DIR "/e2e/stereo_ref.wav";
const std::string kCut = SONIVEX_FIXTURES_DIR "/e2e/stereo_cut.wav";

// Only the two paths are set and every other option keeps its default, so each test changes just
// the fields it checks.
CompareOptions options_for(const std::string& ref, const std::string& cut) {
  CompareOptions options;
  options.ref_wav = ref;
  options.cut_wav = cut;
  return options;
}

// Reads the file whole and copies its samples and layout into an AudioBuffer, so compare_samples
// gets the same samples compare_files reads from disk. A failed read is recorded by EXPECT_OK.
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

// Comparisons are compared as whole JSON documents in one string equality, so every reported
// figure is checked at once. A document that fails to render is recorded and becomes "".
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
  // One segment list per channel of the stereo fixtures. finish_comparison fills segment_mld only
  // when keep_segment_mld is set, so default options keep them.
  EXPECT_EQ(from_files->segment_mld.size(), 2u);
}

// What accepts files that differ, and what a NaN threshold does: nothing.
TEST(CompareTest, AcceptanceAndExitStatus) {
  CompareOptions options = options_for(kRef, kCut);
  // The first comparison's overall value sets the cases. acceptance passes when overall_mld <=
  // mld_max, so a threshold equal to it accepts, and the next float toward zero does not.
  const float overall = compare_files(options)->overall_mld;
  struct Case {
    std::optional<float> mld_max;
    bool no_fail;
    Acceptance accepted_by;
    int exit_status;
  };
  // Traced through acceptance: the threshold equal to the value gives kMldMax and exit 0. One
  // float lower gives kNone and exit 1. The same with no_fail fails the threshold, then reaches
  // kNoFail. With NaN, every comparison is false, so the threshold never passes.
  const Case cases[] = {
      {overall, false, Acceptance::kMldMax, 0},
      {std::nextafter(overall, 0.0f), false, Acceptance::kNone, 1},
      {std::nextafter(overall, 0.0f), true, Acceptance::kNoFail, 0},
      {std::nanf(""), false, Acceptance::kNone, 1},
  };
  // The same options serve every case; each case sets both fields, so nothing carries over from
  // the last one.
  for (const Case& c : cases) {
    options.mld_max = c.mld_max;
    options.no_fail = c.no_fail;
    const Result<Comparison> result = compare_files(options);
    ASSERT_OK(result.status());
    EXPECT_EQ(result->accepted_by, c.accepted_by);
    EXPECT_EQ(result->exit_status, c.exit_status);
  }
}

// A file compared with itself is bit-exact. Without evaluate_bit_exact, finish_comparison returns
// the bit-exact report before evaluating, so there is no loudness and no segment lists. With it,
// the model runs and keeps both channels' lists.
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

// Each failure is checked for its kind and its exact text. A missing file fails at opening as
// kFatal, and a 44.1 kHz file is a kReportedError.
TEST(CompareTest, EachKindOfFailure) {
  EXPECT_STATUS(compare_files(options_for(kRef, "/no/such.wav")), kFatal,
                "cannot open wav file \"/no/such.wav\": No such file or directory");
  EXPECT_STATUS(compare_files(options_for(kRef, SONIVEX_FIXTURES_DIR "/e2e/tone_44k.wav")),
                kReportedError,
                "sample rate of 44100 is not supported; currently only 48 kHz is supported");
  // Dropping one sample leaves an odd count that two channels cannot divide, so compare_samples
  // rejects it before building any reader.
  AudioBuffer odd = buffer_of(kRef);
  odd.samples.pop_back();
  EXPECT_STATUS(compare_samples(odd, buffer_of(kCut), options_for("ref", "cut")), kFatal,
                "samples in memory: the sample count must be a multiple of a channel count of at "
                "least 1");
}

// Independent comparisons on several threads give what one gives alone.
TEST(CompareTest, IndependentComparisonsOnThreads) {
  // Every thread shares the options read-only. Documents equal to the one made alone show the
  // comparisons share nothing that changes a result.
  const CompareOptions options = options_for(kRef, kCut);
  const std::string alone = document_of(options, compare_files(options));
  std::vector<std::string> documents(3);
  std::vector<std::thread> threads;
  for (std::string& document : documents) {
    // The vector is sized before any thread starts, so each reference stays valid, and each thread
    // writes only its own element.
    threads.emplace_back([&document, &options] { document = document_of(options, compare_files(options)); });
  }
  for (std::thread& thread : threads) thread.join();
  for (const std::string& document : documents) EXPECT_EQ(document, alone);
}

// Keeps the bytes an InputObserver is told, per file.
class ToldBytes : public InputObserver {
 public:
  // Appending every call lets the test compare the joined bytes with the whole file, where a
  // duplicate or a gap shows as a mismatch.
  void bytes(InputFile file, std::span<const uint8_t> bytes) override {
    side(file).bytes.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  // One end() is expected for a file read to its end, and none for one that stops short.
  void end(InputFile file) override { ++side(file).ends; }
  struct Side {
    std::string bytes;
    int ends = 0;
  };
  Side ref, cut;

 private:
  // Any file other than kRefWav counts as the cut side.
  Side& side(InputFile file) { return file == InputFile::kRefWav ? ref : cut; }
};

// The observer is told each file's bytes once, in order, whatever the passes
// read: chunks skipped before the samples, what follows them, a pass over
// the samples stopped at the first difference; a file that cannot be read
// to its end gets no end().
TEST(CompareTest, InputObserverIsToldEveryByteOfEachFileOnce) {
  using testing::chunk;
  using testing::riff;
  // One second of mono 16-bit samples at 48 kHz. (i * 37) % 2000 stays below 2000, so each value
  // fits in int16_t.
  std::vector<int16_t> samples(48000);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>((i * 37) % 2000);
  std::vector<int16_t> other = samples;
  // The copy differs only at sample 10, so a pass that stops at the first difference stops early.
  // The observer must still be told the rest.
  other[10] += 5;
  std::string data(reinterpret_cast<const char*>(samples.data()), samples.size() * 2);
  std::string other_data(reinterpret_cast<const char*>(other.data()), other.size() * 2);
  const std::string fmt = chunk("fmt ", testing::fmt_body(1, 1, 48000, 16, 2));
  const std::string plain = riff(fmt + chunk("data", data));
  // A 100000-byte chunk before fmt and a chunk after the samples: bytes the passes skip, which the
  // observer still receives once through tell_rest.
  const std::string decorated =
      riff(chunk("LIST", std::string(100000, 'x')) + fmt + chunk("data", data) +
           chunk("note", "after the samples"));
  const std::string differing = riff(fmt + chunk("data", other_data) + chunk("tail", "zz"));
  testing::TempDir dir;
  const std::string plain_path = dir.write("plain.wav", plain);
  const std::string decorated_path = dir.write("decorated.wav", decorated);
  const std::string differing_path = dir.write("differing.wav", differing);
  // Cut 100 bytes short of what its chunks promise, so it cannot be read to its end. Its case
  // expects no end() and leaves its bytes unchecked.
  const std::string short_path = dir.write("short.wav", plain.substr(0, plain.size() - 100));
  struct Case {
    std::string ref, cut, ref_bytes, cut_bytes;
    int cut_ends;
  };
  const Case cases[] = {
      {decorated_path, plain_path, decorated, plain, 1},
      {plain_path, decorated_path, plain, decorated, 1},
      {decorated_path, differing_path, decorated, differing, 1},
      {plain_path, short_path, plain, "", 0},
  };
  for (const Case& c : cases) {
    // 64 frames forces many blocks, and 100000 exceeds the file's 48000 frames, so one block holds
    // everything. What the observer is told must not depend on the block size.
    for (const size_t block_frames : {size_t{64}, size_t{100000}}) {
      SCOPED_TRACE(c.ref + " " + c.cut + " " + std::to_string(block_frames));
      ToldBytes told;
      CompareOptions options;
      options.ref_wav = c.ref;
      options.cut_wav = c.cut;
      options.input_observer = &told;
      (void)compare_files_in_blocks(options, block_frames);
      // A comparison of booleans keeps a failure from printing strings of 100 KB; the message
      // gives only the size told.
      EXPECT_TRUE(told.ref.bytes == c.ref_bytes) << told.ref.bytes.size();
      // The reference file is told its end in every case, even when the cut fails to open or to
      // read, since compare_files_in_blocks calls ref->tell_rest() on each path.
      EXPECT_EQ(told.ref.ends, 1);
      EXPECT_EQ(told.cut.ends, c.cut_ends);
      if (c.cut_ends == 1) {
        EXPECT_TRUE(told.cut.bytes == c.cut_bytes) << told.cut.bytes.size();
      }
    }
  }
}

TEST(LoudnessTest, TheModelAloneMatchesTheComparisonsMatrix) {
  std::vector<float> samples(48000);
  for (size_t i = 0; i < samples.size(); ++i) {
    // Values lie in [-0.125, 0.125). For example, i = 1 gives 7919 % 200 = 119, and 0.25 × 119 /
    // 200 − 0.125 = 0.02375.
    samples[i] = 0.25f * static_cast<float>((i * 7919) % 200) / 200.0f - 0.125f;
  }
  ASSERT_OK_AND_ASSIGN(const Loudness loudness, compute_loudness(samples, 80.0));
  ASSERT_OK_AND_ASSIGN(const LoudnessMatrix matrix,
                       LoudnessMatrix::compute(samples, 48000, 80.0));
  ASSERT_EQ(loudness.bands, kLoudnessBands);
  ASSERT_EQ(loudness.frames, matrix.frames);
  // Frames are whole runs of kLoudnessFrameSamples samples; integer division drops a trailing
  // partial frame.
  EXPECT_EQ(loudness.frames, samples.size() / kLoudnessFrameSamples);
  for (size_t f = 0; f < loudness.frames; ++f) {
    // The values must match exactly, not just nearly: the model alone gives the same numbers as
    // the matrix.
    for (size_t b = 0; b < loudness.bands; ++b) ASSERT_EQ(loudness.at(f, b), matrix.value(f, b));
  }
}

}  // namespace
}  // namespace sonivex
