// Replays the inputs the fuzz targets once failed on
// (tests/fixtures/fuzz_regressions/<target>/) through the same code the
// targets run. Every input has to end either cleanly or in a fatal stop with
// a message: status 0 or 101 and some text on standard error; never a crash,
// a sanitizer report or another status.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "fuzz/fuzz_inputs.h"
#include "lib/src/fatal.h"
#include "support/temp_dir.h"

namespace sonivex {
namespace {

using RunInput = void (*)(std::span<const uint8_t>);

struct FuzzTarget {
  const char* name;
  RunInput run;
};

const FuzzTarget kTargets[] = {
    {"wav", fuzz::run_wav_input},
    {"jbm_trace", fuzz::run_jbm_trace_input},
    {"tsm_trace", fuzz::run_tsm_trace_input},
    {"cli_options", fuzz::run_command_line_input},
};

std::vector<std::filesystem::path> regression_inputs(const char* target) {
  const std::filesystem::path dir =
      std::filesystem::path(SONIVEX_FIXTURES_DIR) / "fuzz_regressions" / target;
  std::vector<std::filesystem::path> files;
  if (!std::filesystem::is_directory(dir)) return files;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// A clean end says so on standard error, so that every accepted end leaves
// some text there.
[[noreturn]] void run_to_the_end(RunInput run, const std::string& bytes) {
  run({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
  std::fputs("clean\n", stderr);
  std::_Exit(0);
}

bool clean_or_fatal_stop(int status) {
  return WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == kFatalExitStatus);
}

TEST(FuzzRegressionsDeathTest, EveryInputEndsCleanlyOrInAFatalStopWithAMessage) {
  size_t replayed = 0;
  for (const FuzzTarget& target : kTargets) {
    for (const std::filesystem::path& file : regression_inputs(target.name)) {
      SCOPED_TRACE(file.string());
      const std::string bytes = testing::read_file(file.string());
      EXPECT_EXIT(run_to_the_end(target.run, bytes), clean_or_fatal_stop, "[^\n]");
      ++replayed;
    }
  }
  EXPECT_GT(replayed, 0u) << "no regression inputs found";
}

}  // namespace
}  // namespace sonivex
