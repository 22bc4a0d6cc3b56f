// A report that cannot be written is a failure, never a silent success.
#include <gtest/gtest.h>

#include "e2e/e2e_files.h"

namespace sonivex::testing {
namespace {

// One run whose standard output cannot be written: name labels failures, target is where stdout
// points, and err is the exact expected stderr.
struct OutputErrorCase {
  const char* name;
  std::vector<std::string> args;
  StdoutTarget target;
  const char* err;
};

TEST(OutputErrorsTest, FailedWritesOfStandardOutputAreFatal) {
  const std::string ref = e2e_wav("tone_ref.wav");
  const std::string clipped = e2e_wav("tone_clipped.wav");
  // Every case exits 101 whatever it would otherwise end with, including --help and a setup error
  // under --no-fail, because the failed write to stdout is fatal.
  const OutputErrorCase cases[] = {
      {"report, stdout closed", {ref, clipped}, StdoutTarget::kClosed,
       "failed to write to standard output: Bad file descriptor\n"},
      {"report, disk full", {ref, clipped}, StdoutTarget::kDevFull,
       "failed to write to standard output: No space left on device\n"},
      {"per-segment table of bit-exact files, disk full", {ref, ref, "-s"}, StdoutTarget::kDevFull,
       "failed to write to standard output: No space left on device\n"},
      {"CTest line of bit-exact files, stdout closed", {ref, ref, "--print-ctest-measurement"},
       StdoutTarget::kClosed, "failed to write to standard output: Bad file descriptor\n"},
      {"help, disk full", {"--help"}, StdoutTarget::kDevFull,
       "failed to write to standard output: No space left on device\n"},
      {"setup error, disk full", {e2e_wav("tone_44k.wav"), ref, "--no-fail"}, StdoutTarget::kDevFull,
       "failed to write to standard output: No space left on device\n"},
  };
  SONIVEX_SKIP_UNLESS_TARGETS(StdoutTarget::kClosed);
  SONIVEX_SKIP_UNLESS_TARGETS(StdoutTarget::kDevFull);
  for (const OutputErrorCase& c : cases) {
    // The expected messages are the system's texts for EBADF on a closed descriptor and ENOSPC on
    // the full device.
    ProgramOutput r = run_cli(c.args, c.target);
    EXPECT_EQ(r.status, 101) << c.name;
    EXPECT_EQ(r.err, c.err) << c.name;
  }
}

TEST(OutputErrorsTest, SilentRunsDoNotNeedStandardOutput) {
  // Identical files without options print nothing, so nothing can fail.
  SONIVEX_SKIP_UNLESS_TARGETS(StdoutTarget::kClosed);
  const std::string ref = e2e_wav("tone_ref.wav");
  ProgramOutput r = run_cli({ref, ref}, StdoutTarget::kClosed);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
}

TEST(OutputErrorsTest, ClosedStdoutIsNotTakenOverByTheErrorPatternFile) {
  // With stdout closed, the error pattern file opened later must not get
  // descriptor 1 and receive the report.
  SONIVEX_SKIP_UNLESS_TARGETS(StdoutTarget::kClosed);
  TempDir dir;
  const std::string epf = (dir.path() / "pattern.g192").string();
  ProgramOutput r = run_cli({e2e_wav("jbm_ref.wav"), e2e_wav("jbm_cut.wav"), "--cut-jbm-trace",
                             trace_file("cut_jbm_trace.txt"), "--cut-jbm-trace-epf", epf},
                            StdoutTarget::kClosed);
  // The write failure shows the report went to the closed descriptor instead of landing in the
  // pattern file.
  EXPECT_EQ(r.status, 101);
  EXPECT_EQ(r.err, "failed to write to standard output: Bad file descriptor\n");
  EXPECT_EQ(read_file(epf).size(), 22u);  // 11 G.192 words and nothing else
}

TEST(OutputErrorsTest, UnwritableErrorPatternFileIsFatal) {
  TempDir dir;
  // The parent directory is never created inside the temporary directory, so opening the pattern
  // file fails with ENOENT.
  const std::string epf = (dir.path() / "missing-dir" / "pattern.g192").string();
  ProgramOutput r = run_cli({e2e_wav("jbm_ref.wav"), e2e_wav("jbm_cut.wav"), "--cut-jbm-trace",
                             trace_file("cut_jbm_trace.txt"), "--cut-jbm-trace-epf", epf});
  EXPECT_EQ(r.status, 101);
  // Empty stdout: the run stops on the pattern file before any report is printed.
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "failed to write error pattern file \"" + epf + "\": No such file or directory\n");
}

}  // namespace
}  // namespace sonivex::testing
