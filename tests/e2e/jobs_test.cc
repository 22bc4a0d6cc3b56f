// --jobs computes the loudness matrices on several threads; nothing the
// program writes may depend on it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e_files.h"

namespace sonivex::testing {
namespace {

// The stereo pair differs, and the JBM pair is compared through the cut's JBM trace.
const std::string kStereoRef = e2e_wav("stereo_ref.wav");
const std::string kStereoCut = e2e_wav("stereo_cut.wav");
const std::string kJbmRef = e2e_wav("jbm_ref.wav");
const std::string kJbmCut = e2e_wav("jbm_cut.wav");
const std::string kCutTrace = trace_file("cut_jbm_trace.txt");

// Holds a run's streams and status together with the text of the JSON report and SVG plot it
// wrote.
struct RunFiles {
  ProgramOutput output;
  std::string json;
  std::string plot;
};

// One run with the report files in a directory of its own.
RunFiles run_with_reports(std::vector<std::string> args) {
  // Each call gets its own temporary directory, so the single-threaded and threaded runs never
  // read each other's reports. Both files are read into strings before the directory goes away.
  TempDir dir;
  const std::string json = (dir.path() / "report.json").string();
  const std::string plot = (dir.path() / "mld.svg").string();
  args.insert(args.end(), {"--json", json, "--plot", plot});
  RunFiles files;
  files.output = run_cli(args);
  files.json = read_file(json);
  files.plot = read_file(plot);
  return files;
}

// Each case runs once without and once with --jobs 3. Streams, status, JSON and plot must match
// byte for byte.
TEST(JobsTest, SameOutputOnThreeThreads) {
  struct Case {
    std::vector<std::string> args;
    int status;
  };
  const Case cases[] = {
      {{kStereoRef, kStereoCut}, 1},
      {{kStereoRef, kStereoCut, "--print-ctest-measurement", "--mld-max", "100"}, 0},
      {{kJbmRef, kJbmCut, "--cut-jbm-trace", kCutTrace, "--ignore-scaled", "-s"}, 1},
      {{kJbmRef, kJbmCut, "--cut-jbm-trace", kCutTrace}, 1},
      // Bit-exact: the loudness model runs only for the plot.
      {{kStereoRef, kStereoRef}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(command_line(c.args));
    const RunFiles one = run_with_reports(c.args);
    std::vector<std::string> threaded = c.args;
    threaded.insert(threaded.end(), {"--jobs", "3"});
    const RunFiles three = run_with_reports(threaded);
    // The single-threaded run must itself give the expected status with an empty stderr, so the
    // threaded run is matched against a correct result.
    EXPECT_EQ(one.output.status, c.status);
    EXPECT_EQ(one.output.err, "");
    expect_output(three.output, {one.output.out, one.output.err, one.output.status});
    EXPECT_EQ(three.json, one.json);
    EXPECT_EQ(three.plot, one.plot);
    // Both reports must have content, so the equality checks above cannot pass on two empty texts.
    EXPECT_FALSE(one.json.empty());
    EXPECT_FALSE(one.plot.empty());
  }
}

TEST(JobsTest, SameOutputWithoutReportFiles) {
  // More threads than channel sides, and the short form.
  const std::vector<std::string> args = {kStereoRef, kStereoCut};
  const ProgramOutput one = run_cli(args);
  // The stereo files differ, so there must be output. Otherwise the comparisons below would pass
  // trivially.
  ASSERT_FALSE(one.out.empty());
  // 64 threads exceeds the number of channel sides. "-j1" tests the attached short form placed
  // before the positional paths.
  expect_output(run_cli({kStereoRef, kStereoCut, "-j", "64"}), {one.out, one.err, one.status});
  expect_output(run_cli({"-j1", kStereoRef, kStereoCut}), {one.out, one.err, one.status});
}

std::string usage_error(const std::string& message) {
  return "error: " + message +
         "\n\nUSAGE:\n    sonivex-cli [OPTIONS] <REF_WAV_FILENAME> <CUT_WAV_FILENAME>\n\n"
         "For more information try --help\n";
}

// Zero and non-numeric thread counts are both rejected by the argument parser as usage errors,
// with status 2.
TEST(JobsTest, RejectedThreadCounts) {
  expect_output(run_cli({kStereoRef, kStereoCut, "--jobs", "0"}),
                {"",
                 usage_error("Invalid value \"0\" for '--jobs <JOBS>': number would be zero for "
                             "non-zero type"),
                 2});
  expect_output(
      run_cli({kStereoRef, kStereoCut, "--jobs", "x"}),
      {"", usage_error("Invalid value \"x\" for '--jobs <JOBS>': invalid digit found in string"),
       2});
}

}  // namespace
}  // namespace sonivex::testing
