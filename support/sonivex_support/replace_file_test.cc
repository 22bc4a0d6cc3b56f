#include "sonivex_support/replace_file.h"

#include <gtest/gtest.h>
#if SONIVEX_POSIX_TESTS
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include "cli/src/fatal_stop.h"
#include "support/death_text.h"
#include "support/temp_dir.h"

namespace sonivex {
namespace {

using ::sonivex::testing::exact_stderr;
using ::sonivex::testing::read_file;
using ::sonivex::testing::TempDir;

std::set<std::string> names_in(const std::filesystem::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

#if SONIVEX_POSIX_TESTS
mode_t mode_of(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}
#endif

#if SONIVEX_POSIX_TESTS
// Writes `content` whole; any failure ends the process with its message.
void replace(const std::string& path, const std::string& content) {
  ReplacementFile file("plot", path);
  for (const Status& status : {file.begin(), file.write(content), file.commit()}) {
    if (!status.ok()) fatal_stop(status.message());
  }
}
#endif

TEST(ReplacementFileTest, NewAndExistingFiles) {
#if !SONIVEX_POSIX_TESTS
  GTEST_SKIP() << "checks POSIX file modes, the file-creation mask and symbolic links";
#else
  const TempDir dir;
  const mode_t mask = ::umask(0);
  ::umask(mask);

  const std::string created = (dir.path() / "new.svg").string();
  replace(created, "<svg/>\n");
  EXPECT_EQ(read_file(created), "<svg/>\n");
  EXPECT_EQ(mode_of(created), 0666 & ~mask);

  // Replaced whole, also by shorter content; the permissions stay.
  const std::string existing = dir.write("old.svg", "an older and much longer picture\n");
  ASSERT_EQ(::chmod(existing.c_str(), 0640), 0);
  replace(existing, "new\n");
  EXPECT_EQ(read_file(existing), "new\n");
  EXPECT_EQ(mode_of(existing), 0640u);

  // A symbolic link stays a link; the file it names gets the content.
  const std::string link = (dir.path() / "link.svg").string();
  std::filesystem::create_symlink(existing, link);
  replace(link, "through the link\n");
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(read_file(existing), "through the link\n");

  EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"new.svg", "old.svg", "link.svg"}));
#endif
}

TEST(ReplacementFileTest, TheTargetChangesOnlyAtTheCommit) {
  const TempDir dir;
  const std::string path = dir.write("d.json", "old\n");
  {
    ReplacementFile file("JSON report", path);
    ASSERT_TRUE(file.begin().ok());
    ASSERT_TRUE(file.write("{\"new\": ").ok());
    EXPECT_EQ(read_file(path), "old\n");
    EXPECT_TRUE(std::filesystem::exists(file.temporary_path()));
    EXPECT_EQ(std::filesystem::path(file.temporary_path()).parent_path(), dir.path());
    // Never committed: gone without a trace.
  }
  EXPECT_EQ(read_file(path), "old\n");
  EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"d.json"});

  ReplacementFile file("JSON report", path);
  ASSERT_TRUE(file.begin().ok());
  ASSERT_TRUE(file.write("{\"new\": ").ok());
  ASSERT_TRUE(file.write("true}\n").ok());
  ASSERT_TRUE(file.commit().ok());
  EXPECT_EQ(read_file(path), "{\"new\": true}\n");
  EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"d.json"});
}

// A terminal, a pipe or /dev/null has no content to replace: written directly,
// and nothing is created beside it.
TEST(ReplacementFileTest, TargetsThatAreNotRegularFilesAreWrittenDirectly) {
  ReplacementFile file("plot", SONIVEX_POSIX_TESTS ? "/dev/null" : "NUL");
  ASSERT_TRUE(file.begin().ok());
  EXPECT_EQ(file.temporary_path(), "");
  EXPECT_TRUE(file.write("nothing").ok());
  EXPECT_TRUE(file.commit().ok());
}

TEST(ReplacementFileTest, PathsThatCannotBeWrittenFailAtTheBeginning) {
  const TempDir dir;
  const std::string file_in_the_way = dir.write("plain", "x");
  struct Case {
    std::string path;
    std::string reason;
  };
  const Case cases[] = {
      {(dir.path() / "no dir" / "d.json").string(), "No such file or directory"},
      {dir.path().string(), "Is a directory"},
      {(dir.path() / "new dir/").string(), "Is a directory"},
      {file_in_the_way + "/d.json", "Not a directory"},
      {"", "No such file or directory"},
  };
  for (const Case& c : cases) {
    ReplacementFile file("JSON report", c.path);
    EXPECT_EQ(file.begin(),
              Status::fatal("failed to write JSON report \"" + c.path + "\": " + c.reason));
  }
  EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"plain"});
}

// A full disk, as a file size limit: writes beyond it fail with EFBIG. The
// limit is set in the child process of the death test only.
#if SONIVEX_POSIX_TESTS
void write_beyond_a_size_limit(const std::string& path) {
  std::signal(SIGXFSZ, SIG_IGN);
  const rlimit limit{4096, 4096};
  if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) std::_Exit(3);
  ReplacementFile file("JSON report", path);
  Status status = file.begin();
  if (status.ok()) status = file.write(std::string(10000, 'n'));
  if (status.ok()) status = file.commit();
  std::fputs((status.message() + "\n").c_str(), stderr);
  std::_Exit(0);
}

#endif

TEST(ReplacementFileDeathTest, AFullDiskLeavesTheOldFileAndNoTemporaryFile) {
#if !SONIVEX_POSIX_TESTS
  GTEST_SKIP() << "needs a file size limit (setrlimit), which this system does not have";
#else
  const TempDir dir;
  const std::string old_content(3000, 'o');
  const std::string path = dir.write("d.json", old_content);
  EXPECT_EXIT(write_beyond_a_size_limit(path), ::testing::ExitedWithCode(0),
              exact_stderr("failed to write JSON report \"" + path + "\": File too large"));
  EXPECT_EQ(read_file(path), old_content);
  EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"d.json"});
#endif
}

// A fatal stop ends the process without unwinding; the temporary file of an
// output not yet complete goes all the same.
void stop_while_writing(const std::string& path) {
  ReplacementFile file("plot", path);
  if (!file.begin().ok() || !file.write("half").ok()) std::_Exit(3);
  fatal_stop("stopped half-way");
}

TEST(ReplacementFileDeathTest, AFatalStopRemovesTheTemporaryFile) {
  const TempDir dir;
  const std::string path = dir.write("p.svg", "old");
  EXPECT_EXIT(stop_while_writing(path), ::testing::ExitedWithCode(101),
              exact_stderr("stopped half-way"));
  EXPECT_EXIT(stop_while_writing((dir.path() / "new.svg").string()),
              ::testing::ExitedWithCode(101), exact_stderr("stopped half-way"));
  EXPECT_EQ(read_file(path), "old");
  EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"p.svg"});
}

}  // namespace
}  // namespace sonivex
