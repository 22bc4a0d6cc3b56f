/*
 * Checks parse_cli through tables of argument lists. Accepted rows give their changes from a base
 * CliOptions, rejected rows give the text after "error: ", and help and version rows say which
 * request must come back. Each table is run by a loop that labels any failure with joined(args),
 * so a failing row can be found among dozens. The rows pin the reading rules: value forms, bundled
 * short flags and "--", then repeats, missing and rejected values, conflicts and missing
 * arguments. They also pin which problem wins when several are present, help and version included.
 */
#include "cli/src/cli_options.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "cli/src/usage.h"

namespace sonivex {
namespace {

using Args = std::vector<std::string>;

// Puts each argument in brackets so that empty arguments and spaces stay visible in a failure
// label; {"", "b.wav"} gives "[] [b.wav]". The check on text.empty() only decides whether a space
// goes before the next bracket, and after an empty first argument the text is already "[]".
std::string joined(const Args& args) {
  std::string text;
  for (const std::string& arg : args) text += (text.empty() ? "[" : " [") + arg + "]";
  return text;
}

// The base expectation for accepted rows: the positionals are "a.wav" and "b.wav" and every other
// field keeps its default, so each row's lambda names only what it changes.
CliOptions files_ab() {
  CliOptions options;
  options.ref_wav_filename = "a.wav";
  options.cut_wav_filename = "b.wav";
  return options;
}

// Compares each field with a literal instead of with a default-built CliOptions, so the defaults
// themselves are pinned: 20 ms frames, a 92.0 dB playback level and one job.
TEST(ParseCliTest, DefaultsWithOnlyTheTwoFiles) {
  // Two positionals and nothing else: every optional field must stay empty and every flag false.
  CliParseOutcome outcome = parse_cli(Args{"ref.wav", "cut.wav"});
  ASSERT_TRUE(std::holds_alternative<CliOptions>(outcome));
  const CliOptions& options = std::get<CliOptions>(outcome);
  EXPECT_EQ(options.ref_wav_filename, "ref.wav");
  EXPECT_EQ(options.cut_wav_filename, "cut.wav");
  EXPECT_EQ(options.frame_size_ms, 20u);
  EXPECT_EQ(options.playback_level, 92.0);
  EXPECT_FALSE(options.ref_jbm_trace);
  EXPECT_FALSE(options.cut_jbm_trace);
  EXPECT_FALSE(options.cut_jbm_trace_epf);
  EXPECT_FALSE(options.tsm_trace);
  EXPECT_FALSE(options.mld_max);
  EXPECT_FALSE(options.no_fail);
  EXPECT_FALSE(options.print_ctest_measurement);
  EXPECT_FALSE(options.ignore_scaled);
  EXPECT_FALSE(options.print_per_segment_mld);
  EXPECT_FALSE(options.plot);
  EXPECT_FALSE(options.json);
  EXPECT_EQ(options.jobs, 1u);
}

// Command lines that must parse, grouped by the reading rule they exercise; each row's lambda
// edits a copy of files_ab().
TEST(ParseCliTest, AcceptedCommandLines) {
  struct Case {
    Args args;
    std::function<void(CliOptions&)> expect;  // changes from files_ab()
  };
  // Edge values that must pass: frame sizes of 0 and of 4294967295 (the uint32_t maximum), a
  // leading "+", and negative or infinite floats. "-sf5" shows a value option closing a bundle
  // with its value joined. mld_max is compared as a float, so "0.1" must give exactly 0.1f.
  const Case cases[] = {
      {{"a.wav", "b.wav"}, [](CliOptions&) {}},
      // Options before, between and after the positionals.
      {{"--no-fail", "a.wav", "-s", "b.wav", "--ignore-scaled"},
       [](CliOptions& o) { o.no_fail = o.print_per_segment_mld = o.ignore_scaled = true; }},
      {{"a.wav", "b.wav", "--print-ctest-measurement"},
       [](CliOptions& o) { o.print_ctest_measurement = true; }},
      {{"a.wav", "b.wav", "--per-segment"}, [](CliOptions& o) { o.print_per_segment_mld = true; }},
      // Every way of giving the frame size.
      {{"-f", "10", "a.wav", "b.wav"}, [](CliOptions& o) { o.frame_size_ms = 10; }},
      {{"-f10", "a.wav", "b.wav"}, [](CliOptions& o) { o.frame_size_ms = 10; }},
      {{"-f=10", "a.wav", "b.wav"}, [](CliOptions& o) { o.frame_size_ms = 10; }},
      {{"--frame-size-ms", "10", "a.wav", "b.wav"}, [](CliOptions& o) { o.frame_size_ms = 10; }},
      {{"--frame-size-ms=10", "a.wav", "b.wav"}, [](CliOptions& o) { o.frame_size_ms = 10; }},
      {{"--frame-size-ms=+20", "a.wav", "b.wav"}, [](CliOptions& o) { o.frame_size_ms = 20; }},
      {{"-f", "+20", "a.wav", "b.wav"}, [](CliOptions& o) { o.frame_size_ms = 20; }},
      {{"-f", "0", "a.wav", "b.wav"}, [](CliOptions& o) { o.frame_size_ms = 0; }},
      {{"-f", "4294967295", "a.wav", "b.wav"},
       [](CliOptions& o) { o.frame_size_ms = 4294967295u; }},
      // Bundled short flags, and a value option closing a bundle.
      {{"-sf", "5", "a.wav", "b.wav"},
       [](CliOptions& o) { o.print_per_segment_mld = true, o.frame_size_ms = 5; }},
      {{"-sf5", "a.wav", "b.wav"},
       [](CliOptions& o) { o.print_per_segment_mld = true, o.frame_size_ms = 5; }},
      // Floats.
      {{"--mld-max", "0.5", "a.wav", "b.wav"}, [](CliOptions& o) { o.mld_max = 0.5f; }},
      {{"--mld-max=0.1", "a.wav", "b.wav"}, [](CliOptions& o) { o.mld_max = 0.1f; }},
      {{"--mld-max=+1e-2", "a.wav", "b.wav"}, [](CliOptions& o) { o.mld_max = 0.01f; }},
      {{"--mld-max", "-0.5", "a.wav", "b.wav"}, [](CliOptions& o) { o.mld_max = -0.5f; }},
      {{"--mld-max", "-.5", "a.wav", "b.wav"}, [](CliOptions& o) { o.mld_max = -0.5f; }},
      {{"--mld-max", "inf", "a.wav", "b.wav"},
       [](CliOptions& o) { o.mld_max = std::numeric_limits<float>::infinity(); }},
      {{"--mld-max", "-Infinity", "a.wav", "b.wav"},
       [](CliOptions& o) { o.mld_max = -std::numeric_limits<float>::infinity(); }},
      {{"--mld-playback-level", "80.25", "a.wav", "b.wav"},
       [](CliOptions& o) { o.playback_level = 80.25; }},
      {{"--mld-playback-level=-3", "a.wav", "b.wav"},
       [](CliOptions& o) { o.playback_level = -3; }},
      {{"--mld-playback-level", "-1e1", "a.wav", "b.wav"},
       [](CliOptions& o) { o.playback_level = -10; }},
      {{"--mld-playback-level", "0.1", "a.wav", "b.wav"},
       [](CliOptions& o) { o.playback_level = 0.1; }},
      // Traces: a lone cut JBM trace, with its error pattern file, with the
      // reference trace, and a TSM trace.
      {{"--cut-jbm-trace", "cut.csv", "a.wav", "b.wav"},
       [](CliOptions& o) { o.cut_jbm_trace = "cut.csv"; }},
      {{"--cut-jbm-trace=cut.csv", "--cut-jbm-trace-epf", "cut.epf", "a.wav", "b.wav"},
       [](CliOptions& o) { o.cut_jbm_trace = "cut.csv", o.cut_jbm_trace_epf = "cut.epf"; }},
      {{"--ref-jbm-trace", "ref.csv", "--cut-jbm-trace", "cut.csv", "a.wav", "b.wav"},
       [](CliOptions& o) { o.ref_jbm_trace = "ref.csv", o.cut_jbm_trace = "cut.csv"; }},
      {{"--tsm-trace", "tsm.csv", "a.wav", "b.wav", "--ignore-scaled"},
       [](CliOptions& o) { o.tsm_trace = "tsm.csv", o.ignore_scaled = true; }},
      // A joined value is taken as it is: empty, with "=" or with a "-".
      {{"--tsm-trace=", "a.wav", "b.wav"}, [](CliOptions& o) { o.tsm_trace = ""; }},
      {{"--tsm-trace=x=y", "a.wav", "b.wav"}, [](CliOptions& o) { o.tsm_trace = "x=y"; }},
      {{"--tsm-trace=-t.csv", "a.wav", "b.wav"}, [](CliOptions& o) { o.tsm_trace = "-t.csv"; }},
      // A lone "-" is a positional and a value.
      {{"--tsm-trace", "-", "a.wav", "b.wav"}, [](CliOptions& o) { o.tsm_trace = std::string(1, '-'); }},
      {{"-", "b.wav"}, [](CliOptions& o) { o.ref_wav_filename = std::string(1, '-'); }},
      // After "--" everything is positional.
      {{"--", "-a.wav", "--help"},
       [](CliOptions& o) { o.ref_wav_filename = "-a.wav", o.cut_wav_filename = "--help"; }},
      {{"a.wav", "--", "--"}, [](CliOptions& o) { o.cut_wav_filename = "--"; }},
      {{"--no-fail", "--", "a.wav", "b.wav"}, [](CliOptions& o) { o.no_fail = true; }},
      {{"", "b.wav"}, [](CliOptions& o) { o.ref_wav_filename = ""; }},
      // Report files, together with every output on standard output.
      {{"--plot", "mld.svg", "--json=diag.json", "a.wav", "b.wav"},
       [](CliOptions& o) { o.plot = "mld.svg", o.json = "diag.json"; }},
      {{"a.wav", "b.wav", "-s", "--json", "d.json"},
       [](CliOptions& o) { o.print_per_segment_mld = true, o.json = "d.json"; }},
      {{"--print-ctest-measurement", "--plot=p.svg", "a.wav", "b.wav"},
       [](CliOptions& o) { o.print_ctest_measurement = true, o.plot = "p.svg"; }},
      // Thread counts, in every form; more threads than work is no error.
      {{"--jobs", "4", "a.wav", "b.wav"}, [](CliOptions& o) { o.jobs = 4; }},
      {{"--jobs=1", "a.wav", "b.wav"}, [](CliOptions& o) { o.jobs = 1; }},
      {{"-j", "2", "a.wav", "b.wav"}, [](CliOptions& o) { o.jobs = 2; }},
      {{"a.wav", "b.wav", "-j3"}, [](CliOptions& o) { o.jobs = 3; }},
      {{"-sj=+8", "a.wav", "b.wav"},
       [](CliOptions& o) { o.print_per_segment_mld = true, o.jobs = 8; }},
      {{"-j", "4294967295", "a.wav", "b.wav"}, [](CliOptions& o) { o.jobs = 4294967295u; }},
  };
  // Each row starts from files_ab() and applies its lambda, then the whole struct is compared
  // through the defaulted operator==, so a stray change to any other field also fails the row.
  for (const Case& c : cases) {
    CliOptions expected = files_ab();
    c.expect(expected);
    // The vector converts to std::span<const std::string> at the call.
    CliParseOutcome outcome = parse_cli(c.args);
    // A rejected row prints the parser's own message and moves on, so one wrong rejection does not
    // hide the results of the rows after it.
    if (auto* error = std::get_if<UsageError>(&outcome)) {
      ADD_FAILURE() << joined(c.args) << ":\n" << error->text;
      continue;
    }
    // A help or version outcome ends the whole test here, since std::get of an alternative that is
    // not held would throw.
    ASSERT_TRUE(std::holds_alternative<CliOptions>(outcome)) << joined(c.args);
    EXPECT_EQ(std::get<CliOptions>(outcome), expected) << joined(c.args);
  }
}

// Kept out of the table because NaN never compares equal, so the defaulted operator== would fail
// even on a correct parse; the test only checks that a value is present and that it is NaN.
TEST(ParseCliTest, NanThresholdIsAccepted) {
  CliParseOutcome outcome = parse_cli(Args{"--mld-max", "NaN", "a.wav", "b.wav"});
  ASSERT_TRUE(std::holds_alternative<CliOptions>(outcome));
  // has_value comes first because dereferencing an empty optional is undefined.
  ASSERT_TRUE(std::get<CliOptions>(outcome).mld_max.has_value());
  EXPECT_TRUE(std::isnan(*std::get<CliOptions>(outcome).mld_max));
}

// argv[0] must be skipped, not read as the reference file: with four entries parse_cli reads
// argv[1] to argv[3], so the first positional is "ref.wav" and "-s" still sets the per-segment
// flag.
TEST(ParseCliTest, ArgvSkipsTheProgramName) {
  const char* argv[] = {"sonivex-cli", "-s", "ref.wav", "cut.wav"};
  CliParseOutcome outcome = parse_cli(4, argv);
  ASSERT_TRUE(std::holds_alternative<CliOptions>(outcome));
  EXPECT_EQ(std::get<CliOptions>(outcome).ref_wav_filename, "ref.wav");
  EXPECT_TRUE(std::get<CliOptions>(outcome).print_per_segment_mld);
}

// The only test of the complete error text: the message after "error: ", a blank line, the USAGE
// block, the --help hint and a final newline. The other error tests build their expected text with
// usage_error_text, so only this test pins that layout itself.
TEST(ParseCliTest, UsageErrorIsTheWholeTextForStandardError) {
  CliParseOutcome outcome = parse_cli(Args{"a.wav"});
  ASSERT_TRUE(std::holds_alternative<UsageError>(outcome));
  EXPECT_EQ(std::get<UsageError>(outcome).text,
            "error: The following required arguments were not provided:\n"
            "    <CUT_WAV_FILENAME>\n"
            "\n"
            "USAGE:\n"
            "    sonivex-cli [OPTIONS] <REF_WAV_FILENAME> <CUT_WAV_FILENAME>\n"
            "\n"
            "For more information try --help\n");
}

// Command lines that must be rejected, in the order the parser checks them: problems met while
// reading left to right, then conflicts, then missing arguments gathered into one message.
TEST(ParseCliTest, UsageErrors) {
  struct Case {
    Args args;
    std::string message;  // what follows "error: "
  };
  // Fragments shared by the rows. An option's error names its long form and value placeholder even
  // when "-f" or "-j" was typed, and the placeholder for the playback level is
  // <PEAQ_PLAYBACK_LEVEL>.
  const std::string kUnexpected = "' which wasn't expected, or isn't valid in this context";
  const std::string kRequired = "The following required arguments were not provided:";
  const std::string kOnce = "' was provided more than once, but cannot be used multiple times";
  const std::string kNoValue = "' requires a value but none was supplied";
  const std::string kFrame = "for '--frame-size-ms <FRAME_SIZE_MS>': ";
  const std::string kMldMax = "for '--mld-max <MLD_MAX>': ";
  const std::string kLevel = "for '--mld-playback-level <PEAQ_PLAYBACK_LEVEL>': ";
  const std::string kJobs = "for '--jobs <JOBS>': ";
  // Rows worth reading closely: in a bundle only the bad letter is named ("-sx" reports "-x"),
  // "-s=1" reports "-=" because "=" after a flag counts as the next short flag, and "-mld-max"
  // fails at "-m". In "--mld-max 1 --mld-max" the repeat is reported before the missing second
  // value. When a TSM trace comes before two JBM traces, it is said to conflict with "one or more
  // of the other specified arguments"; when the JBM traces come first, only the first of them is
  // named.
  const Case cases[] = {
      // Missing positionals.
      {{}, kRequired + "\n    <REF_WAV_FILENAME>\n    <CUT_WAV_FILENAME>"},
      {{"a.wav"}, kRequired + "\n    <CUT_WAV_FILENAME>"},
      {{"--no-fail", "-s"}, kRequired + "\n    <REF_WAV_FILENAME>\n    <CUT_WAV_FILENAME>"},
      // Unknown arguments and a third positional.
      {{"a.wav", "b.wav", "c.wav"}, "Found argument 'c.wav" + kUnexpected},
      {{"a.wav", "b.wav", "-"}, "Found argument '-" + kUnexpected},
      {{"--bogus", "a.wav", "b.wav"}, "Found argument '--bogus" + kUnexpected},
      {{"--bogus=1", "a.wav", "b.wav"}, "Found argument '--bogus=1" + kUnexpected},
      {{"--no-fai", "a.wav", "b.wav"}, "Found argument '--no-fai" + kUnexpected},
      {{"--NO-FAIL", "a.wav", "b.wav"}, "Found argument '--NO-FAIL" + kUnexpected},
      {{"--peaq-playback-level", "80", "a.wav", "b.wav"},
       "Found argument '--peaq-playback-level" + kUnexpected},
      {{"--print-per-segment-mld", "a.wav", "b.wav"},
       "Found argument '--print-per-segment-mld" + kUnexpected},
      {{"-x", "a.wav", "b.wav"}, "Found argument '-x" + kUnexpected},
      {{"-sx", "a.wav", "b.wav"}, "Found argument '-x" + kUnexpected},
      {{"-S", "a.wav", "b.wav"}, "Found argument '-S" + kUnexpected},
      {{"-v", "a.wav", "b.wav"}, "Found argument '-v" + kUnexpected},
      {{"-\xc3\xa9", "a.wav", "b.wav"}, "Found argument '-\xc3\xa9" + kUnexpected},
      {{"-s=1", "a.wav", "b.wav"}, "Found argument '-=" + kUnexpected},
      {{"-mld-max", "1", "a.wav", "b.wav"}, "Found argument '-m" + kUnexpected},
      // A negative number is a value only for numeric options.
      {{"a.wav", "-5", "b.wav"}, "Found argument '-5" + kUnexpected},
      // The first problem from the left wins.
      {{"--bogus", "a.wav", "b.wav", "c.wav"}, "Found argument '--bogus" + kUnexpected},
      {{"a.wav", "b.wav", "c.wav", "--bogus"}, "Found argument 'c.wav" + kUnexpected},
      {{"-f", "x", "--bogus"}, "Invalid value \"x\" " + kFrame + "invalid digit found in string"},
      // Repeated options and flags, in any form.
      {{"--mld-max", "1", "--mld-max", "2", "a.wav", "b.wav"},
       "The argument '--mld-max <MLD_MAX>" + kOnce},
      {{"-f", "10", "--frame-size-ms=10", "a.wav", "b.wav"},
       "The argument '--frame-size-ms <FRAME_SIZE_MS>" + kOnce},
      {{"-f10", "-f10", "a.wav", "b.wav"},
       "The argument '--frame-size-ms <FRAME_SIZE_MS>" + kOnce},
      {{"--no-fail", "a.wav", "b.wav", "--no-fail"}, "The argument '--no-fail" + kOnce},
      {{"-s", "--per-segment", "a.wav", "b.wav"}, "The argument '--per-segment" + kOnce},
      {{"-ss", "a.wav", "b.wav"}, "The argument '--per-segment" + kOnce},
      {{"--tsm-trace", "t", "--tsm-trace", "t", "a.wav", "b.wav"},
       "The argument '--tsm-trace <TSM_TRACE>" + kOnce},
      {{"--plot", "a.svg", "--plot=b.svg", "a.wav", "b.wav"},
       "The argument '--plot <FILE>" + kOnce},
      {{"--json", "a.json", "a.wav", "b.wav", "--json", "a.json"},
       "The argument '--json <FILE>" + kOnce},
      // The repetition is found before the second value is read.
      {{"--mld-max", "1", "--mld-max"}, "The argument '--mld-max <MLD_MAX>" + kOnce},
      // Missing values.
      {{"a.wav", "b.wav", "--mld-max"}, "The argument '--mld-max <MLD_MAX>" + kNoValue},
      {{"a.wav", "b.wav", "-f"}, "The argument '--frame-size-ms <FRAME_SIZE_MS>" + kNoValue},
      {{"--mld-max", "--no-fail", "a.wav", "b.wav"}, "The argument '--mld-max <MLD_MAX>" + kNoValue},
      {{"--mld-max", "-s", "a.wav", "b.wav"}, "The argument '--mld-max <MLD_MAX>" + kNoValue},
      {{"--mld-max", "--", "a.wav", "b.wav"}, "The argument '--mld-max <MLD_MAX>" + kNoValue},
      {{"--tsm-trace", "-t.csv", "a.wav", "b.wav"},
       "The argument '--tsm-trace <TSM_TRACE>" + kNoValue},
      {{"--cut-jbm-trace", "--no-fail", "a.wav", "b.wav"},
       "The argument '--cut-jbm-trace <CUT_JBM_TRACE>" + kNoValue},
      {{"a.wav", "b.wav", "-sf"}, "The argument '--frame-size-ms <FRAME_SIZE_MS>" + kNoValue},
      {{"a.wav", "b.wav", "--plot"}, "The argument '--plot <FILE>" + kNoValue},
      {{"--json", "--no-fail", "a.wav", "b.wav"}, "The argument '--json <FILE>" + kNoValue},
      // Values given to flags.
      {{"--no-fail=yes", "a.wav", "b.wav"},
       "The value 'yes' was provided to '--no-fail' but it wasn't expecting any more values"},
      {{"--per-segment=", "a.wav", "b.wav"},
       "The value '' was provided to '--per-segment' but it wasn't expecting any more values"},
      // Rejected frame sizes.
      {{"--frame-size-ms=-5", "a.wav", "b.wav"},
       "Invalid value \"-5\" " + kFrame + "invalid digit found in string"},
      {{"-f", "-5", "a.wav", "b.wav"},
       "Invalid value \"-5\" " + kFrame + "invalid digit found in string"},
      {{"-f=-5", "a.wav", "b.wav"},
       "Invalid value \"-5\" " + kFrame + "invalid digit found in string"},
      {{"--frame-size-ms", "4294967296", "a.wav", "b.wav"},
       "Invalid value \"4294967296\" " + kFrame + "number too large to fit in target type"},
      {{"--frame-size-ms=", "a.wav", "b.wav"},
       "Invalid value \"\" " + kFrame + "cannot parse integer from empty string"},
      {{"-f=", "a.wav", "b.wav"},
       "Invalid value \"\" " + kFrame + "cannot parse integer from empty string"},
      {{"-f", "", "a.wav", "b.wav"},
       "Invalid value \"\" " + kFrame + "cannot parse integer from empty string"},
      {{"-f", "20ms", "a.wav", "b.wav"},
       "Invalid value \"20ms\" " + kFrame + "invalid digit found in string"},
      {{"-f", "2.5", "a.wav", "b.wav"},
       "Invalid value \"2.5\" " + kFrame + "invalid digit found in string"},
      {{"-f", " 20", "a.wav", "b.wav"},
       "Invalid value \" 20\" " + kFrame + "invalid digit found in string"},
      {{"-f", "-", "a.wav", "b.wav"},
       "Invalid value \"-\" " + kFrame + "invalid digit found in string"},
      // Rejected thread counts: no threads at all, or not a 32-bit count.
      {{"--jobs", "0", "a.wav", "b.wav"},
       "Invalid value \"0\" " + kJobs + "number would be zero for non-zero type"},
      {{"-j0", "a.wav", "b.wav"},
       "Invalid value \"0\" " + kJobs + "number would be zero for non-zero type"},
      {{"--jobs=+0", "a.wav", "b.wav"},
       "Invalid value \"+0\" " + kJobs + "number would be zero for non-zero type"},
      {{"--jobs", "x", "a.wav", "b.wav"},
       "Invalid value \"x\" " + kJobs + "invalid digit found in string"},
      {{"-j", "-1", "a.wav", "b.wav"},
       "Invalid value \"-1\" " + kJobs + "invalid digit found in string"},
      {{"--jobs", "4294967296", "a.wav", "b.wav"},
       "Invalid value \"4294967296\" " + kJobs + "number too large to fit in target type"},
      {{"--jobs=", "a.wav", "b.wav"},
       "Invalid value \"\" " + kJobs + "cannot parse integer from empty string"},
      {{"a.wav", "b.wav", "-j"}, "The argument '--jobs <JOBS>" + kNoValue},
      {{"-j", "2", "--jobs", "2", "a.wav", "b.wav"}, "The argument '--jobs <JOBS>" + kOnce},
      // Rejected floats; the value is quoted with escapes.
      {{"--mld-max=", "a.wav", "b.wav"},
       "Invalid value \"\" " + kMldMax + "cannot parse float from empty string"},
      {{"--mld-max", "0,5", "a.wav", "b.wav"},
       "Invalid value \"0,5\" " + kMldMax + "invalid float literal"},
      {{"--mld-max", "-0.5x", "a.wav", "b.wav"},
       "Invalid value \"-0.5x\" " + kMldMax + "invalid float literal"},
      {{"--mld-max", "1e", "a.wav", "b.wav"},
       "Invalid value \"1e\" " + kMldMax + "invalid float literal"},
      {{"--mld-max=\"a\\b\"\t\n", "a.wav", "b.wav"},
       "Invalid value \"\\\"a\\\\b\\\"\\t\\n\" " + kMldMax + "invalid float literal"},
      {{"--mld-max=\x1b", "a.wav", "b.wav"},
       "Invalid value \"\\u{1b}\" " + kMldMax + "invalid float literal"},
      {{"--mld-playback-level", "loud", "a.wav", "b.wav"},
       "Invalid value \"loud\" " + kLevel + "invalid float literal"},
      {{"--mld-playback-level=", "a.wav", "b.wav"},
       "Invalid value \"\" " + kLevel + "cannot parse float from empty string"},
      // Conflicts: the first given of the two is named first.
      {{"--tsm-trace", "t", "--cut-jbm-trace", "c", "a.wav", "b.wav"},
       "The argument '--tsm-trace <TSM_TRACE>' cannot be used with "
       "'--cut-jbm-trace <CUT_JBM_TRACE>'"},
      {{"--cut-jbm-trace", "c", "--tsm-trace", "t", "a.wav", "b.wav"},
       "The argument '--cut-jbm-trace <CUT_JBM_TRACE>' cannot be used with "
       "'--tsm-trace <TSM_TRACE>'"},
      {{"--ref-jbm-trace", "r", "--cut-jbm-trace", "c", "--tsm-trace", "t", "a.wav", "b.wav"},
       "The argument '--ref-jbm-trace <REF_JBM_TRACE>' cannot be used with "
       "'--tsm-trace <TSM_TRACE>'"},
      {{"--tsm-trace", "t", "--ref-jbm-trace", "r", "--cut-jbm-trace", "c", "a.wav", "b.wav"},
       "The argument '--tsm-trace <TSM_TRACE>' cannot be used with "
       "one or more of the other specified arguments"},
      {{"--per-segment", "--print-ctest-measurement", "a.wav", "b.wav"},
       "The argument '--per-segment' cannot be used with '--print-ctest-measurement'"},
      {{"--print-ctest-measurement", "a.wav", "b.wav", "-s"},
       "The argument '--print-ctest-measurement' cannot be used with '--per-segment'"},
      // The error pattern file needs only the cut JBM trace, so it does not
      // conflict with a TSM trace but misses its companion.
      {{"--tsm-trace", "t", "--cut-jbm-trace-epf", "e", "a.wav", "b.wav"},
       kRequired + "\n    --cut-jbm-trace <CUT_JBM_TRACE>"},
      // Requirements.
      {{"--ref-jbm-trace", "r", "a.wav", "b.wav"},
       kRequired + "\n    --cut-jbm-trace <CUT_JBM_TRACE>"},
      {{"--cut-jbm-trace-epf", "e", "a.wav", "b.wav"},
       kRequired + "\n    --cut-jbm-trace <CUT_JBM_TRACE>"},
      {{"--ref-jbm-trace", "r", "--cut-jbm-trace-epf", "e", "a.wav", "b.wav"},
       kRequired + "\n    --cut-jbm-trace <CUT_JBM_TRACE>"},
      // All missing arguments in one message, positionals first.
      {{"--ref-jbm-trace", "r", "a.wav"},
       kRequired + "\n    <CUT_WAV_FILENAME>\n    --cut-jbm-trace <CUT_JBM_TRACE>"},
      // Conflicts are reported before missing arguments.
      {{"--per-segment", "--print-ctest-measurement"},
       "The argument '--per-segment' cannot be used with '--print-ctest-measurement'"},
      {{"--tsm-trace", "t", "--ref-jbm-trace", "r", "a.wav", "b.wav"},
       "The argument '--tsm-trace <TSM_TRACE>' cannot be used with "
       "'--ref-jbm-trace <REF_JBM_TRACE>'"},
  };
  // Every row must be rejected, and the expected text is the row's message wrapped by
  // usage_error_text, so each row states only the part after "error: ".
  for (const Case& c : cases) {
    CliParseOutcome outcome = parse_cli(c.args);
    ASSERT_TRUE(std::holds_alternative<UsageError>(outcome)) << joined(c.args);
    EXPECT_EQ(std::get<UsageError>(outcome).text, usage_error_text(c.message)) << joined(c.args);
  }
}

TEST(ParseCliTest, HelpAndVersion) {
  struct Case {
    Args args;
    bool help;  // else version
  };
  // Help and version end the parse where they appear, so the first of the two wins ("--help
  // --version" is help, "-V -h" is version). A bundle such as "-sV" reaches the request after its
  // flag. Later repeats, unknown arguments, surplus positionals, conflicts and missing files never
  // surface.
  const Case cases[] = {
      {{"--help"}, true},
      {{"-h"}, true},
      {{"--version"}, false},
      {{"-V"}, false},
      // They end the parse, so nothing after them and no missing or
      // conflicting argument matters.
      {{"a.wav", "--help"}, true},
      {{"--help", "--bogus", "a.wav", "b.wav", "c.wav"}, true},
      {{"--per-segment", "--print-ctest-measurement", "--ref-jbm-trace", "r", "-h"}, true},
      {{"-f", "10", "-V", "-f", "20"}, false},
      {{"--help", "--version"}, true},
      {{"-V", "-h"}, false},
      {{"-sV"}, false},
      {{"-sh", "a.wav"}, true},
      {{"--mld-max", "1", "--version"}, false},
  };
  // The help text must equal help_text() from usage.h, and the version line is compared as a
  // literal, newline included.
  for (const Case& c : cases) {
    CliParseOutcome outcome = parse_cli(c.args);
    // The row's help field picks the alternative that must come back; any other outcome fails the
    // ASSERT and stops the test.
    if (c.help) {
      ASSERT_TRUE(std::holds_alternative<HelpRequest>(outcome)) << joined(c.args);
      EXPECT_EQ(std::get<HelpRequest>(outcome).text, help_text());
    } else {
      ASSERT_TRUE(std::holds_alternative<VersionRequest>(outcome)) << joined(c.args);
      EXPECT_EQ(std::get<VersionRequest>(outcome).text, "sonivex-cli 0.4.0+ivas\n");
    }
  }
}

// Help and version do not excuse a problem found before them.
TEST(ParseCliTest, ProblemBeforeHelpWins) {
  struct Case {
    Args args;
    std::string message;
  };
  // Each problem here stands left of the help or version request. "--help=1" gives a value to a
  // flag, and "-xh" fails at "-x" before reaching "h". In "--mld-max --help" the "--help" cannot
  // be the value because it starts with "-", so the missing value is reported.
  const Case cases[] = {
      {{"--bogus", "--help"},
       "Found argument '--bogus' which wasn't expected, or isn't valid in this context"},
      {{"-f", "x", "-V"},
       "Invalid value \"x\" for '--frame-size-ms <FRAME_SIZE_MS>': invalid digit found in string"},
      {{"--help=1"},
       "The value '1' was provided to '--help' but it wasn't expecting any more values"},
      {{"--mld-max", "--help"}, "The argument '--mld-max <MLD_MAX>' requires a value but none was supplied"},
      {{"-xh"}, "Found argument '-x' which wasn't expected, or isn't valid in this context"},
  };
  // The ASSERT stops the test at the first row that returns help or version, the very outcome
  // these rows rule out.
  for (const Case& c : cases) {
    CliParseOutcome outcome = parse_cli(c.args);
    ASSERT_TRUE(std::holds_alternative<UsageError>(outcome)) << joined(c.args);
    EXPECT_EQ(std::get<UsageError>(outcome).text, usage_error_text(c.message)) << joined(c.args);
  }
}

}  // namespace
}  // namespace sonivex
