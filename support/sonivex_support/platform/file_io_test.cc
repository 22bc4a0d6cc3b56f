#include "sonivex_support/platform/file_io.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "support/temp_dir.h"

namespace sonivex::platform {
namespace {

using ::sonivex::testing::read_file;
using ::sonivex::testing::TempDir;

// Every system answers with the same errno values, so that messages made
// from them read the same.
TEST(PlatformFileTest, FailuresAreTheSameErrnoValuesEverywhere) {
  const TempDir dir;
  const std::string plain = dir.write("plain", "x");
  struct Case {
    const char* name;
    std::string path;
    int error;
  };
  const Case cases[] = {
      {"missing file", (dir.path() / "missing").string(), ENOENT},
      {"missing directory", (dir.path() / "no dir" / "x").string(), ENOENT},
      {"through a file", plain + "/x", ENOTDIR},
      {"empty name", "", ENOENT},
      {"NUL byte", std::string("a\0b", 3), EINVAL},
  };
  for (const Case& c : cases) {
    File file;
    EXPECT_EQ(file.open_for_reading(c.path), c.error) << c.name;
    EXPECT_FALSE(file.is_open()) << c.name;
    PathInfo info;
    EXPECT_EQ(path_info(c.path, info), c.error) << c.name;
    EXPECT_EQ(file_identity(c.path), std::nullopt) << c.name;
  }
  File existing;
  EXPECT_EQ(existing.create_new(plain), EEXIST);
}

// Written, flushed, renamed over an older file and read back in pieces and
// from an offset, under a UTF-8 name (UTF-16 on Windows).
TEST(PlatformFileTest, WriteReplaceAndReadBack) {
  const TempDir dir;
  const std::string target = dir.path().string() + "/r\xc3\xa9sum\xc3\xa9 \xe2\x99\xaa.txt";
  const std::string temporary = dir.path().string() + "/.temporary";
  {
    File older;
    ASSERT_EQ(older.create_new(target), 0);
    ASSERT_EQ(older.write_all("older content, longer than the new\n"), 0);
  }
  {
    File file;
    ASSERT_EQ(file.create_new(temporary), 0);
    ASSERT_EQ(file.write_all("line one\nline two\n"), 0);
    ASSERT_EQ(file.sync(), 0);
    ASSERT_EQ(file.close(), 0);
    EXPECT_FALSE(file.is_open());
  }
  ASSERT_EQ(replace_file(temporary, target), 0);
  PathInfo info;
  EXPECT_EQ(path_info(temporary, info), ENOENT);
  ASSERT_EQ(path_info(target, info), 0);
  EXPECT_EQ(info.kind, PathInfo::Kind::kRegular);

  File file;
  ASSERT_EQ(file.open_for_reading(target), 0);
  EXPECT_EQ(file.regular_size(), 18u);  // "\n" stays "\n"
  char buffer[32] = {};
  size_t got = 0;
  ASSERT_EQ(file.read(buffer, 5, got), 0);
  EXPECT_EQ(std::string(buffer, got), "line ");
  ASSERT_EQ(file.seek(9), 0);
  ASSERT_EQ(file.read(buffer, sizeof buffer, got), 0);
  EXPECT_EQ(std::string(buffer, got), "line two\n");
  ASSERT_EQ(file.read(buffer, sizeof buffer, got), 0);
  EXPECT_EQ(got, 0u);  // the end

  ASSERT_EQ(file.close(), 0);
  remove_file(target);
  EXPECT_EQ(path_info(target, info), ENOENT);
}

// A directory opens for reading but cannot be read, as on POSIX systems.
TEST(PlatformFileTest, DirectoriesAreNoFilesToRead) {
  const TempDir dir;
  PathInfo info;
  ASSERT_EQ(path_info(dir.path().string(), info), 0);
  EXPECT_EQ(info.kind, PathInfo::Kind::kDirectory);
  File file;
  ASSERT_EQ(file.open_for_reading(dir.path().string()), 0);
  EXPECT_EQ(file.regular_size(), std::nullopt);
  char byte = 0;
  size_t got = 0;
  EXPECT_EQ(file.read(&byte, 1, got), EISDIR);
}

// Two names of one file have one identity; two files have two.
TEST(PlatformFileTest, IdentityFollowsTheFileNotTheName) {
  const TempDir dir;
  const std::string a = dir.write("a", "same");
  const std::string b = dir.write("b", "same");
  const std::string link = (dir.path() / "hard").string();
  std::filesystem::create_hard_link(a, link);
  const std::string other_name = (dir.path() / "." / "a").string();
  ASSERT_TRUE(file_identity(a).has_value());
  EXPECT_TRUE(file_identity(a)->regular);
  EXPECT_EQ(file_identity(a), file_identity(link));
  EXPECT_EQ(file_identity(a), file_identity(other_name));
  EXPECT_NE(file_identity(a), file_identity(b));
  PathInfo info;
  ASSERT_EQ(path_info(a, info), 0);
  EXPECT_EQ(info.kind, PathInfo::Kind::kRegular);
  EXPECT_EQ(info.write_error, 0);
}

TEST(PlatformFileTest, SeparatorsAndProcessId) {
  EXPECT_NE(path_separators().find('/'), std::string_view::npos);
  EXPECT_NE(process_id(), 0u);
}

// A path from a root on this system: "/" everywhere; where "\" separates
// too (Windows), also "\" and a drive letter with its colon.
TEST(PlatformFileTest, RootedPaths) {
  struct Case {
    const char* path;
    bool posix;
    bool windows;
  };
  const Case cases[] = {
      {"/abs/r.wav", true, true},
      {"/", true, true},
      {"r.wav", false, false},
      {"pkg/r.wav", false, false},
      {"./r.wav", false, false},
      {"../r.wav", false, false},
      {"", false, false},
      {"C:\\pkg\\r.wav", false, true},
      {"c:/pkg/r.wav", false, true},
      {"Z:r.wav", false, true},
      {"\\pkg\\r.wav", false, true},
      {"\\\\server\\share\\r.wav", false, true},
      {"1:/r.wav", false, false},
      {"@:/r.wav", false, false},
      {":r.wav", false, false},
      {"r:", false, true},
      {"pkg\\r.wav", false, false},
  };
  const bool windows_paths = path_separators().find('\\') != std::string_view::npos;
  for (const Case& c : cases) {
    EXPECT_EQ(is_rooted(c.path), windows_paths ? c.windows : c.posix) << c.path;
  }
}

}  // namespace
}  // namespace sonivex::platform
