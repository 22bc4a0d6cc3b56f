// Inputs whose numbers claim far more than the files hold: the run ends with
// a clear message at once, before any work or memory in proportion to the
// claim, and without output files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/e2e_files.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace sonivex::testing {
namespace {

const std::string kRef = e2e_wav("jbm_ref.wav");  // 220 ms, the reference trace's length

// The reference fixture trace with every timestamp from its seventh row on
// moved `jump_ms` later: a decoder's trace with one broken RTP timestamp.
std::string trace_with_jump(uint64_t jump_ms) {
  std::string trace;
  for (int row = 0; row <= 10; ++row) {
    const uint64_t rtp_ts = uint64_t(row) * 20 + (row >= 6 ? jump_ms : 0);
    trace += std::to_string(row) + ";" + std::to_string(rtp_ts) + ";" + std::to_string(row * 20) +
             ";" + std::to_string(row * 20) + ";1;0\n";
  }
  return trace;
}

TEST(HostileInputsTest, AMappingFarLongerThanItsFileIsAnError) {
  const TempDir dir;
  const std::string trace = dir.write("jump.txt", trace_with_jump(uint64_t{1} << 33));
  const std::string json = (dir.path() / "d.json").string();
  const ProgramOutput run =
      run_cli({"--ref-jbm-trace", trace, "--cut-jbm-trace", trace, kRef, kRef, "--json", json});
  expect_output(run, {"Error: ref trace - unscaled time of 8589934.812s (412316870976 samples) is "
                      "far longer than the 220ms (10560 samples) of the ref wav can explain\n",
                      "", 1});
  EXPECT_NE(read_file(json).find("\"result\": \"error\""), std::string::npos);
}

TEST(HostileInputsTest, AnErrorPatternFileFarLongerThanThePlayoutIsRefused) {
  const TempDir dir;
  const std::string trace = dir.write("jump.txt", trace_with_jump(uint64_t{20} << 24));
  const std::string epf = (dir.path() / "cut.epf").string();
  const ProgramOutput run =
      run_cli({"--cut-jbm-trace", trace, "--cut-jbm-trace-epf", epf, kRef, kRef});
  expect_output(run, {"",
                      "JBM trace spans 16777227 frames of RTP time but plays only 200 ms; cannot "
                      "write error pattern file\n",
                      101});
  EXPECT_FALSE(std::filesystem::exists(epf));
}

// Traces are read within bounds: a device that never ends stops at the first
// line over 1 MiB, and a bad cell is quoted only in part.
TEST(HostileInputsTest, TracesAreReadWithinBounds) {
  const TempDir dir;
  const std::string long_cell = dir.write("long_cell.txt", "1;" + std::string(5000, '7') + "\n");
  const std::string long_line =
      dir.write("long_line.txt", "480;480\n" + std::string((size_t{1} << 20) + 1, ';') + "\n");
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {{"--tsm-trace", "/dev/zero", kRef, kRef},
       "failed to read time scaling trace file: line 1 of \"/dev/zero\" is longer than 1 MiB\n"},
      {{"--cut-jbm-trace", "/dev/zero", kRef, kRef},
       "failed to read JBM trace file: line 1 of \"/dev/zero\" is longer than 1 MiB\n"},
      {{"--tsm-trace", long_line, kRef, kRef},
       "failed to read time scaling trace file: line 2 of \"" + long_line +
           "\" is longer than 1 MiB\n"},
      {{"--tsm-trace", long_cell, kRef, kRef},
       "Error in time scaling trace file at line 1: cannot parse integer cell \"" +
           std::string(100, '7') + "\"... (cut: 5000 bytes in all): PosOverflow\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(command_line(c.args));
    if (c.args[1] == "/dev/zero" && !std::filesystem::exists("/dev/zero")) {
      GTEST_SKIP() << "needs /dev/zero";
    }
    expect_output(run_cli(c.args), {"", c.err, 101});
  }
}

}  // namespace
}  // namespace sonivex::testing
