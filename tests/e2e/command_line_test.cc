// The command line end to end: what each kind of run writes on stdout and
// stderr, and its exit status.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/e2e_files.h"
#include "support/run_program.h"
#include "sonivex_support/quote.h"

namespace sonivex::testing {
namespace {

// The fixtures are resolved once under the fixtures directory: kTone and kClipped are mono and
// kStereo has two channels, as the channel-count messages below show.
const std::string kTone = e2e_wav("tone_ref.wav");
const std::string kClipped = e2e_wav("tone_clipped.wav");
const std::string kStereo = e2e_wav("stereo_ref.wav");

// The exact first line of --version and of --help. The help text starts with this line followed by
// kAbout.
const std::string kVersionLine = "sonivex-cli 0.4.0+ivas\n";
const std::string kAbout =
    "Compares wav files and provides diagnosis if not bit-exact. This tool provides additional "
    "features on top of the Maximum Loudness Difference (MLD) tool version 0.3 according to 3GPP "
    "TS 26.843 (Study on Non Bit-Exact Conformance Criteria and Tools for Floating- Point EVS "
    "Codec), Section 5.3.3\n";

// Builds the whole stderr text of a usage error: "error: ", the message, the usage line and the
// hint to --help. Each case then compares the complete stream, not a fragment.
std::string usage_error(const std::string& message) {
  return "error: " + message +
         "\n\nUSAGE:\n    sonivex-cli [OPTIONS] <REF_WAV_FILENAME> <CUT_WAV_FILENAME>\n\n"
         "For more information try --help\n";
}

// Each option set is appended after two copies of the same file. Bit-exact inputs must leave both
// streams empty and exit 0 whatever the threshold, frame size, --ignore-scaled or --no-fail.
TEST(CommandLineTest, IdenticalFilesPrintNothing) {
  const std::vector<std::vector<std::string>> option_sets = {
      {}, {"--no-fail"}, {"--mld-max", "0"}, {"--ignore-scaled"}, {"-f", "10"}};
  for (const std::vector<std::string>& options : option_sets) {
    std::vector<std::string> args = {kTone, kTone};
    args.insert(args.end(), options.begin(), options.end());
    // Names the command line in any failure, so it is clear which option set broke.
    SCOPED_TRACE(command_line(args));
    expect_output(run_cli(args), {"", "", 0});
  }
}

// Identical stereo files still print exactly one measurement line, with MLD 0.0, and exit 0 when
// the measurement is asked for.
TEST(CommandLineTest, IdenticalFilesWithCtestMeasurementPrintTheZeroLine) {
  expect_output(
      run_cli({kStereo, kStereo, "--print-ctest-measurement"}),
      {"<CTestMeasurement type=\"numeric/double\" name=\"MLD\">0.0</CTestMeasurement>\n", "", 0});
}

TEST(CommandLineTest, VersionOnStdout) {
  // The short and the long flag must each print only the version line.
  for (const char* flag : {"-V", "--version"}) {
    SCOPED_TRACE(flag);
    expect_output(run_cli({flag}), {kVersionLine, "", 0});
  }
}

// Help and version end the run before anything is read: the WAV names given
// with them do not exist.
TEST(CommandLineTest, HelpOnStdoutBeforeAnythingIsRead) {
  // The help text is captured once. Only its head and a few fragments are checked here, and the
  // whole captured text becomes the expected output of the later -h runs.
  const ProgramOutput help = run_cli({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
  // Compares just the first kVersionLine.size() + kAbout.size() characters, so the help may
  // continue with anything after the description.
  EXPECT_EQ(help.out.substr(0, kVersionLine.size() + kAbout.size()), kVersionLine + kAbout);
  for (const char* needle :
       {"\nUSAGE:\n    sonivex-cli [OPTIONS] <REF_WAV_FILENAME> <CUT_WAV_FILENAME>\n",
        "\nARGS:\n", "\nFLAGS:\n", "\nOPTIONS:\n", "-s, --per-segment", "[default: 20]",
        "--mld-playback-level <PEAQ_PLAYBACK_LEVEL>", "[default: 92]"}) {
    EXPECT_NE(help.out.find(needle), std::string::npos) << needle;
  }
  // -h must print byte for byte what --help printed. This holds even among nonexistent file paths
  // and wherever the flag stands among the arguments.
  expect_output(run_cli({"-h"}), {help.out, "", 0});
  expect_output(run_cli({"missing_ref.wav", "missing_cut.wav", "-h"}), {help.out, "", 0});
  expect_output(run_cli({"missing_ref.wav", "-V", "missing_cut.wav"}), {kVersionLine, "", 0});
}

// Usage errors go to stderr with status 2 before any file is read: the WAV
// names do not exist, and no "cannot open" message appears.
TEST(CommandLineTest, UsageErrorsReadNothing) {
  // Pairs the arguments with the message expected between "error: " and the usage block.
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // Conflict messages name the option given first as the one that cannot be used with the later
  // one. A --ref-jbm-trace or --cut-jbm-trace-epf without --cut-jbm-trace is reported as a missing
  // required argument. 4294967296 is 2^32, one past the largest 32-bit unsigned value.
  const std::vector<Case> cases = {
      {{"ref.wav", "cut.wav", "--per-segment", "--print-ctest-measurement"},
       "The argument '--per-segment' cannot be used with '--print-ctest-measurement'"},
      {{"ref.wav", "cut.wav", "--print-ctest-measurement", "-s"},
       "The argument '--print-ctest-measurement' cannot be used with '--per-segment'"},
      {{"ref.wav", "cut.wav", "--ref-jbm-trace", "ref.txt"},
       "The following required arguments were not provided:\n    --cut-jbm-trace <CUT_JBM_TRACE>"},
      {{"ref.wav", "cut.wav", "--cut-jbm-trace-epf", "cut.epf"},
       "The following required arguments were not provided:\n    --cut-jbm-trace <CUT_JBM_TRACE>"},
      {{"ref.wav", "cut.wav", "--tsm-trace", "tsm.txt", "--cut-jbm-trace", "cut.txt"},
       "The argument '--tsm-trace <TSM_TRACE>' cannot be used with "
       "'--cut-jbm-trace <CUT_JBM_TRACE>'"},
      {{"ref.wav", "cut.wav", "--frame-size-ms=-5"},
       "Invalid value \"-5\" for '--frame-size-ms <FRAME_SIZE_MS>': invalid digit found in string"},
      {{"ref.wav", "cut.wav", "--frame-size-ms", "4294967296"},
       "Invalid value \"4294967296\" for '--frame-size-ms <FRAME_SIZE_MS>': number too large to "
       "fit in target type"},
      {{"ref.wav", "cut.wav", "-f", ""},
       "Invalid value \"\" for '--frame-size-ms <FRAME_SIZE_MS>': cannot parse integer from empty "
       "string"},
      {{"ref.wav", "cut.wav", "--mld-max", "x"},
       "Invalid value \"x\" for '--mld-max <MLD_MAX>': invalid float literal"},
      {{"ref.wav", "cut.wav", "--mld-max"},
       "The argument '--mld-max <MLD_MAX>' requires a value but none was supplied"},
      {{"ref.wav", "cut.wav", "--no-fail", "--no-fail"},
       "The argument '--no-fail' was provided more than once, but cannot be used multiple times"},
      {{"ref.wav", "cut.wav", "--bogus"},
       "Found argument '--bogus' which wasn't expected, or isn't valid in this context"},
      {{"ref.wav", "cut.wav", "third.wav"},
       "Found argument 'third.wav' which wasn't expected, or isn't valid in this context"},
      {{"ref.wav"}, "The following required arguments were not provided:\n    <CUT_WAV_FILENAME>"},
  };
  // Every case must write only to stderr, leave stdout empty and exit with status 2.
  for (const Case& c : cases) {
    SCOPED_TRACE(command_line(c.args));
    expect_output(run_cli(c.args), {"", usage_error(c.message), 2});
  }
}

TEST(CommandLineTest, FrameSizeWithPlusSignIsAccepted) {
  // The run with an explicit 20 ms frame size is the output the other spellings must reproduce.
  const ProgramOutput plain = run_cli({kTone, kClipped, "--frame-size-ms", "20"});
  // 12000 samples in frames of 960 samples: 13 frames begun.
  EXPECT_NE(plain.out.find("  non BE frames: 13 (100.0%)\n"), std::string::npos) << plain.out;
  // "+20" in the short and the long form, and no frame option at all, must all print what "20"
  // printed. Status 1 comes from the clipped cut differing from the tone.
  for (const std::vector<std::string>& options :
       std::vector<std::vector<std::string>>{{"-f", "+20"}, {"--frame-size-ms=+20"}, {}}) {
    std::vector<std::string> args = {kTone, kClipped};
    args.insert(args.end(), options.begin(), options.end());
    SCOPED_TRACE(command_line(args));
    expect_output(run_cli(args), {plain.out, "", 1});
  }
}

// Files that cannot be compared: "Error: " on stdout and status 1, which
// --no-fail does not change.
TEST(CommandLineTest, SetupErrorsOnStdout) {
  // The message is the text expected after "Error: " on stdout.
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // At 48 kHz, 16800 samples is 350 ms. The 20 ms default frame is 960 samples, so the length
  // tolerance is 959 samples. A frame size of 0 is rejected here at setup (stdout, status 1), not
  // as a usage error.
  const std::vector<Case> cases = {
      {{e2e_wav("tone_44k.wav"), kTone},
       "sample rate of 44100 is not supported; currently only 48 kHz is supported"},
      {{kTone, e2e_wav("tone_44k.wav")},
       "sample rate of 44100 is not supported; currently only 48 kHz is supported"},
      {{kTone, kStereo}, "mismatched channel counts: ref has 1, cut has 2"},
      {{kStereo, kTone}, "mismatched channel counts: ref has 2, cut has 1"},
      {{kTone, kClipped, "-f", "0"}, "frame size of 0 ms is not supported"},
      // 28800 − 12000 samples; the tolerance is one frame less one sample.
      {{kTone, e2e_wav("speech_ref.wav")}, "cut wav is 350ms (16800 samples) longer than ref wav"},
      {{e2e_wav("speech_ref.wav"), kTone}, "ref wav is 350ms (16800 samples) longer than cut wav"},
      // 480 samples longer: within 959 for 20 ms frames, beyond 479 for 10 ms.
      {{kTone, e2e_wav("tone_longer.wav"), "-f", "10"},
       "cut wav is 10ms (480 samples) longer than ref wav"},
  };
  // Each case is run with and without --no-fail, and both runs must print the same and exit 1.
  for (const Case& c : cases) {
    for (const bool no_fail : {false, true}) {
      std::vector<std::string> args = c.args;
      if (no_fail) args.push_back("--no-fail");
      SCOPED_TRACE(command_line(args));
      expect_output(run_cli(args), {"Error: " + c.message + "\n", "", 1});
    }
  }
}

// Unreadable input stops the run with its message on stderr and status 101,
// whatever the options (the WAV reader's own messages are covered in
// wav_input_test.cc).
TEST(CommandLineTest, FatalStopsAreNotMaskedByOptions) {
  // The temporary directory is fresh, and nothing is written at "missing.wav", so opening it
  // fails.
  TempDir dir;
  const std::string missing = (dir.path() / "missing.wav").string();
  // The write returns the file's path. Its first four bytes are not "RIFF", so the reader stops at
  // the tag check.
  const std::string not_riff = dir.write("not_riff.wav", "RIFX0000WAVE");
  // The expected path is formatted with quote(), so the test does not depend on how the path would
  // be escaped.
  const Expected missing_cut = {
      "", "cannot open wav file " + quote(missing) + ": No such file or directory\n", 101};
  // Neither --no-fail nor a large --mld-max may turn the open failure into another status or move
  // its message to stdout.
  expect_output(run_cli({kTone, missing, "--no-fail"}), missing_cut);
  expect_output(run_cli({kTone, missing, "--mld-max", "1000"}), missing_cut);
  expect_output(run_cli({not_riff, kTone, "--no-fail", "--print-ctest-measurement"}),
                {"", "no RIFF tag found\n", 101});
}

}  // namespace
}  // namespace sonivex::testing
