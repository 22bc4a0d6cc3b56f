// Replays the inputs the fuzz targets once failed on
// (tests/fixtures/fuzz_regressions/<target>/) through the same code the
// targets run. Every input has to run through: accepted, or refused with a
// failed status that carries a message; never a crash, a broken promise of
// the fuzz checks (which aborts) or a sanitizer report.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "fuzz/fuzz_inputs.h"
#include "support/status_testing.h"
#include "support/temp_dir.h"

namespace sonivex {
namespace {

using RunInput = Status (*)(std::span<const uint8_t>);

struct FuzzTarget {
  const char* name;
  RunInput run;
};

const FuzzTarget kTargets[] = {
    {"wav", fuzz::run_wav_input},
    {"jbm_trace", fuzz::run_jbm_trace_input},
    {"tsm_trace", fuzz::run_tsm_trace_input},
    {"cli_options", fuzz::run_command_line_input},
    {"manifest", fuzz::run_manifest_input},
    {"merge_line", fuzz::run_merge_line_input},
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

TEST(FuzzRegressionsTest, EveryInputRunsThroughAcceptedOrRefusedWithAMessage) {
  size_t replayed = 0;
  for (const FuzzTarget& target : kTargets) {
    for (const std::filesystem::path& file : regression_inputs(target.name)) {
      SCOPED_TRACE(file.string());
      const std::string bytes = testing::read_file(file.string());
      const Status status = target.run({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
      if (!status.ok()) {
        EXPECT_FALSE(status.message().empty()) << kind_name(status.kind());
      }
      ++replayed;
    }
  }
  EXPECT_GT(replayed, 0u) << "no regression inputs found";
}

}  // namespace
}  // namespace sonivex
