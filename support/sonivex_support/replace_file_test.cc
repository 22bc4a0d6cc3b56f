#include "sonivex_support/replace_file.h"

#include <gtest/gtest.h>
#if SONIVEX_POSIX_TESTS
#include <sys/resource.h>
#include <sys/stat.h>
#ifdef __linux__
#include <sys/sysmacros.h>  // makedev
#endif
#include <unistd.h>
#endif

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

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

#if SONIVEX_POSIX_TESTS
struct stat lstat_of(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info;
}
#endif

// Each kind of target in a scratch folder: what is replaced, what is written
// directly, what is refused, and that nothing is left beside it.
TEST(ReplacementFileTest, EachKindOfTargetBehavesAsItsKindRequires) {
#if !SONIVEX_POSIX_TESTS
  GTEST_SKIP() << "makes FIFOs, device nodes, file modes and symbolic links (POSIX)";
#else
  const TempDir dir;
  const auto at = [&](const char* name) { return (dir.path() / name).string(); };

  // A private file stays private.
  const std::string secret = dir.write("secret.xml", "old\n");
  ASSERT_EQ(::chmod(secret.c_str(), 0600), 0);
  const ino_t secret_inode = lstat_of(secret).st_ino;
  replace(secret, "new\n");
  EXPECT_EQ(read_file(secret), "new\n");
  EXPECT_EQ(mode_of(secret), 0600u);
  EXPECT_NE(lstat_of(secret).st_ino, secret_inode) << "replaced through a rename, not rewritten";

  // A link stays a link, also a relative one, also one whose file is not made yet.
  const std::string real = dir.write("real.xml", "old\n");
  ASSERT_EQ(::symlink("real.xml", at("relative.xml").c_str()), 0);
  replace(at("relative.xml"), "through the link\n");
  EXPECT_TRUE(S_ISLNK(lstat_of(at("relative.xml")).st_mode));
  EXPECT_EQ(read_file(real), "through the link\n");
  ASSERT_EQ(::symlink("later.xml", at("dangling.xml").c_str()), 0);
  replace(at("dangling.xml"), "made where the link points\n");
  EXPECT_TRUE(S_ISLNK(lstat_of(at("dangling.xml")).st_mode));
  EXPECT_EQ(read_file(at("later.xml")), "made where the link points\n");

  // A FIFO gets the bytes, read by the other end, and stays a FIFO.
  ASSERT_EQ(::mkfifo(at("fifo.xml").c_str(), 0600), 0);
  std::string received;
  std::thread reader([&] { received = read_file(at("fifo.xml")); });
  replace(at("fifo.xml"), "through the FIFO\n");
  reader.join();
  EXPECT_EQ(received, "through the FIFO\n");
  EXPECT_TRUE(S_ISFIFO(lstat_of(at("fifo.xml")).st_mode));

  // A directory, also through a link, is refused and left as it is.
  std::filesystem::create_directory(at("folder"));
  ASSERT_EQ(::symlink("folder", at("folder-link").c_str()), 0);
  for (const std::string& path : {at("folder"), at("folder-link")}) {
    ReplacementFile file("JUnit file", path);
    EXPECT_EQ(file.begin(),
              Status::fatal("failed to write JUnit file \"" + path + "\": Is a directory"));
  }
  EXPECT_TRUE(std::filesystem::is_empty(at("folder")));

  std::set<std::string> expected = {"secret.xml", "real.xml", "relative.xml", "dangling.xml",
                                    "later.xml", "fifo.xml", "folder", "folder-link"};
  // A device node (the null device's numbers, made here): written, never
  // renamed over. Only root may make one.
  if (::geteuid() == 0) {
    ASSERT_EQ(::mknod(at("null.xml").c_str(), S_IFCHR | 0666, ::makedev(1, 3)), 0);
    replace(at("null.xml"), "into the device\n");
    EXPECT_TRUE(S_ISCHR(lstat_of(at("null.xml")).st_mode));
    expected.insert("null.xml");
  }
  EXPECT_EQ(names_in(dir.path()), expected);
  if (::geteuid() != 0) GTEST_SKIP() << "the device node case needs root (mknod); the others ran";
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
