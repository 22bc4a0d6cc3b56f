// Whole text reports of real file pairs (made with espeak-ng, sox and ffmpeg,
// see tests/fixtures/e2e/make_fixtures.sh), the CTest line after them, and
// the exit statuses of files that differ.
//
// The loudness digits are the same on every machine (no fused multiply-add,
// same libm); the sample-level lines were checked against the WAV samples
// independently: lengths, first differences, frame counts, clippings
// (samples at 32767, -32767 and -32768 in tone_clipped.wav), wrap-arounds
// (the edges of square_cut.wav) and the ignored-region arithmetic.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "e2e/e2e_files.h"
#include "support/run_program.h"

namespace sonivex::testing {
namespace {

std::string header(const std::string& ref, const std::string& cut) {
  return "wav files differ\n  ref: " + ref + "\n  cut: " + cut + "\n";
}

std::string ctest_line(const std::string& value) {
  return "<CTestMeasurement type=\"numeric/double\" name=\"MLD\">" + value +
         "</CTestMeasurement>\n";
}

// Opus round trip of speech (24 kbit/s): every 20 ms frame differs from the
// first sample on; the codec makes the signal mostly quieter.
const std::string kSpeechChannel =
    "  non BE frames: 30 (100.0%)\n"
    "  first diff at 0.000s = sample 0 = frame 0, sample 0\n"
    "  MLD max: 5.3, avg: 2.0, louder: 5.0%, quieter: 88.7%\n"
    "  MLD max at 0.102s = samples [4896 - 4992]\n";

TEST(TextReportTest, CodecRoundTripOfSpeech) {
  const std::string ref = e2e_wav("speech_ref.wav");
  const std::string cut = e2e_wav("speech_cut.wav");
  expect_output(run_cli({ref, cut}),
                {header(ref, cut) + "channel 0 is different:\n" + kSpeechChannel, "", 1});
}

// The bundled example of the README: 2.5 s of stereo speech through Opus at 32 kbit/s.
TEST(TextReportTest, BundledExample) {
  const std::string ref = example_wav("ref.wav");
  const std::string cut = example_wav("cut.wav");
  expect_output(run_cli({ref, cut}),
                {header(ref, cut) +
                     "channel 0 is different:\n"
                     "  non BE frames: 117 (93.6%)\n"
                     "  first diff at 0.000s = sample 0 = frame 0, sample 0\n"
                     "  MLD max: 5.7, avg: 1.5, louder: 71.4%, quieter: 15.6%\n"
                     "  MLD max at 0.512s = samples [24576 - 24672]\n"
                     "channel 1 is different:\n"
                     "  non BE frames: 115 (92.0%)\n"
                     "  first diff at 0.000s = sample 0 = frame 0, sample 0\n"
                     "  MLD max: 5.0, avg: 1.5, louder: 70.2%, quieter: 17.1%\n"
                     "  MLD max at 0.298s = samples [14304 - 14400]\n",
                 "", 1});
}

// The file names print exactly as typed, not normalised.
TEST(TextReportTest, FileNamesAsTyped) {
  const std::string ref = std::string(SONIVEX_FIXTURES_DIR) + "/e2e/../e2e//speech_ref.wav";
  const std::string cut = e2e_wav("speech_cut.wav");
  expect_output(run_cli({ref, cut}),
                {header(ref, cut) + "channel 0 is different:\n" + kSpeechChannel, "", 1});
}

// A 1 kHz tone at half scale, and the same tone 2.5 times louder, clipped by
// sox: 2250 samples at 32767, 271 at -32767 and 1979 at -32768 (all three
// are at least full scale after the 1/32767 scaling).
TEST(TextReportTest, Clipping) {
  const std::string ref = e2e_wav("tone_ref.wav");
  const std::string cut = e2e_wav("tone_clipped.wav");
  const std::string report =
      header(ref, cut) +
      "channel 0 is different:\n"
      "  non BE frames: 13 (100.0%)\n"
      "  first diff at 0.000s = sample 0 = frame 0, sample 0\n"
      "  distortions:\n"
      "    clippings: 0 in ref, 4500 in cut (4500 additional and 0 missing wrt ref)\n"
      "  MLD max: 48.1, avg: 46.2, louder: 100.0%, quieter: 0.0%\n"
      "  MLD max at 0.242s = samples [11616 - 11712]\n";
  expect_output(run_cli({ref, cut}), {report, "", 1});
  // The CTest line follows the report; its value is the largest channel MLD.
  expect_output(run_cli({ref, cut, "--print-ctest-measurement"}),
                {report + ctest_line("48.105206"), "", 1});
  // Swapped, the clippings are missing in the cut and the cut is quieter.
  const ProgramOutput swapped = run_cli({cut, ref});
  EXPECT_NE(swapped.out.find(
                "    clippings: 4500 in ref, 0 in cut (0 additional and 4500 missing wrt ref)\n"),
            std::string::npos)
      << swapped.out;
  EXPECT_EQ(swapped.status, 1);
}

// A square wave at 0.9 of full scale against the tone: 250 periods of 48
// samples, each with a falling edge from 29491 to -29491, and a rising edge
// between every two periods: 250 + 249 wrap-arounds.
TEST(TextReportTest, WrapArounds) {
  const std::string ref = e2e_wav("tone_ref.wav");
  const std::string cut = e2e_wav("square_cut.wav");
  expect_output(run_cli({ref, cut, "--print-ctest-measurement"}),
                {header(ref, cut) +
                     "channel 0 is different:\n"
                     "  non BE frames: 13 (100.0%)\n"
                     "  first diff at 0.000s = sample 0 = frame 0, sample 0\n"
                     "  distortions:\n"
                     "    wrap-arounds: 0 in ref, 499 in cut (499 additional and 0 missing wrt ref)\n"
                     "  MLD max: 100.5, avg: 97.8, louder: 100.0%, quieter: 0.0%\n"
                     "  MLD max at 0.242s = samples [11616 - 11712]\n" +
                     ctest_line("100.51329"),
                 "", 1});
}

// Decoded speech on the left, the identical tone on the right.
TEST(TextReportTest, StereoWithOneBitExactChannel) {
  const std::string ref = e2e_wav("stereo_ref.wav");
  const std::string cut = e2e_wav("stereo_cut.wav");
  expect_output(run_cli({ref, cut, "--print-ctest-measurement"}),
                {header(ref, cut) + "channel 0 is different:\n" + kSpeechChannel +
                     "channel 1 is bit-exact.\n" + ctest_line("5.344802"),
                 "", 1});
}

// tone_longer.wav is the tone with 480 samples of silence appended: the
// excess of the longer side is its ignored region (480 of 12480 samples =
// 3.85%), the rest is bit-exact, and the files still differ.
TEST(TextReportTest, UnequalLengths) {
  const std::string tone = e2e_wav("tone_ref.wav");
  const std::string longer = e2e_wav("tone_longer.wav");
  expect_output(run_cli({tone, longer, "--print-ctest-measurement"}),
                {header(tone, longer) +
                     "ref is 480 samples shorter than cut\n"
                     "ignored regions:\n"
                     "  ref: --\n"
                     "  cut: last 480 samples = 0.010s = 3.85% of duration\n"
                     "channel 0 is bit-exact.\n" +
                     ctest_line("0"),
                 "", 1});
  expect_output(run_cli({longer, tone}),
                {header(longer, tone) +
                     "ref is 480 samples longer than cut\n"
                     "ignored regions:\n"
                     "  ref: last 480 samples = 0.010s = 3.85% of duration\n"
                     "  cut: --\n"
                     "channel 0 is bit-exact.\n",
                 "", 1});
}

// A right channel of digital silence against the tone padded with silence
// to the speech's length: the tone covers 12000 samples, 13 frames of 30.
TEST(TextReportTest, ZeroOnlyChannel) {
  const std::string tone_right = e2e_wav("stereo_ref.wav");
  const std::string silent_right = e2e_wav("zero_right_cut.wav");
  expect_output(run_cli({tone_right, silent_right}),
                {header(tone_right, silent_right) + "channel 0 is different:\n" + kSpeechChannel +
                     "channel 1 is different:\n"
                     "  cut contains only zero samples!\n"
                     "  non BE frames: 13 (43.3%)\n"
                     "  first diff at 0.000s = sample 1 = frame 0, sample 1\n"
                     "  MLD max: 48.0, avg: 18.0, louder: 0.0%, quieter: 80.3%\n"
                     "  MLD max at 0.248s = samples [11904 - 12000]\n",
                 "", 1});
  const std::string silent_ref = e2e_wav("zero_right_ref.wav");
  const std::string tone_cut = e2e_wav("stereo_cut.wav");
  expect_output(run_cli({silent_ref, tone_cut}),
                {header(silent_ref, tone_cut) + "channel 0 is different:\n" + kSpeechChannel +
                     "channel 1 is different:\n"
                     "  ref contains only zero samples!\n"
                     "  non BE frames: 13 (43.3%)\n"
                     "  first diff at 0.000s = sample 1 = frame 0, sample 1\n"
                     "  MLD max: 48.0, avg: 18.0, louder: 80.3%, quieter: 0.0%\n"
                     "  MLD max at 0.248s = samples [11904 - 12000]\n",
                 "", 1});
  // Silent on both sides: that channel is bit-exact.
  const ProgramOutput both_silent = run_cli({silent_ref, silent_right});
  EXPECT_EQ(both_silent.out, header(silent_ref, silent_right) + "channel 0 is different:\n" +
                                 kSpeechChannel + "channel 1 is bit-exact.\n");
  EXPECT_EQ(both_silent.status, 1);
}

// The overall MLD of the speech pair is 5.344802; the threshold passes at
// that value and fails at the next float below it.
TEST(TextReportTest, ExitStatusOfFilesThatDiffer) {
  const std::string ref = e2e_wav("speech_ref.wav");
  const std::string cut = e2e_wav("speech_cut.wav");
  const std::string report = header(ref, cut) + "channel 0 is different:\n" + kSpeechChannel;
  char just_below[32];
  std::snprintf(just_below, sizeof just_below, "%.9g", std::nextafter(5.344802f, 0.0f));
  struct Case {
    std::vector<std::string> options;
    int status;
  };
  const std::vector<Case> cases = {
      {{}, 1},
      {{"--no-fail"}, 0},
      {{"--mld-max", "5.344802"}, 0},
      {{"--mld-max=5.344802", "--no-fail"}, 0},
      {{"--mld-max", just_below}, 1},
      {{"--mld-max", just_below, "--no-fail"}, 0},
      {{"--mld-max", "100"}, 0},
      {{"--mld-max", "-1"}, 1},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {ref, cut};
    args.insert(args.end(), c.options.begin(), c.options.end());
    SCOPED_TRACE(command_line(args));
    expect_output(run_cli(args), {report, "", c.status});
  }
}

}  // namespace
}  // namespace sonivex::testing
