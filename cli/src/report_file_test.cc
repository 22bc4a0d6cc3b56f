#include "cli/src/report_file.h"

#include <gtest/gtest.h>

#include <string>

#include "support/death_text.h"
#include "support/temp_dir.h"

namespace sonivex {
namespace {

using testing::read_file;
using testing::TempDir;

TEST(ReportFileTest, ReplacesTheWholeContentOfAnExistingFile) {
  const TempDir dir;
  const std::string path = dir.write("report.json", "an older and much longer report\n");
  ReportFile file("JSON report", path);
  // Opening leaves the old content until the new one is written.
  EXPECT_EQ(read_file(path), "an older and much longer report\n");
  file.write_and_close("{}\n");
  EXPECT_EQ(read_file(path), "{}\n");
}

TEST(ReportFileTest, CreatesAMissingFile) {
  const TempDir dir;
  const std::string path = (dir.path() / "plot.svg").string();
  ReportFile file("plot", path);
  file.write_and_close("<svg/>\n");
  EXPECT_EQ(read_file(path), "<svg/>\n");
}

// Paths relative to the working directory: where death tests run the test
// again in a new process (Windows), a new temporary directory would have
// another name than the one the expected message holds.
TEST(ReportFileDeathTest, PathsThatCannotBeWrittenAreFatal) {
  const std::string missing_dir = "no such dir/x.json";
  EXPECT_EXIT(ReportFile("JSON report", missing_dir), ::testing::ExitedWithCode(101),
              testing::exact_stderr("failed to write JSON report \"" + missing_dir +
                                    "\": No such file or directory"));
  const std::string directory = ".";
  EXPECT_EXIT(ReportFile("plot", directory), ::testing::ExitedWithCode(101),
              testing::exact_stderr("failed to write plot \"" + directory + "\": Is a directory"));
}

}  // namespace
}  // namespace sonivex
