// sonivex-suite's output files: each kind of target (a regular file, a link,
// a FIFO, a device node, a directory) behaves as sonivex-cli's writer makes
// it behave, and an output that names an input or another output is a usage
// error before anything is read or written.
#include <gtest/gtest.h>
#if SONIVEX_POSIX_TESTS
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/sysmacros.h>  // makedev
#endif
#endif

#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "e2e/e2e_files.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "sonivex_support/quote.h"

namespace sonivex::testing {
namespace {

// The separator the suite joins a folder and a file name with: the system's.
#ifdef _WIN32
constexpr const char* kFolderSeparator = "\\";
#else
constexpr const char* kFolderSeparator = "/";
#endif

namespace fs = std::filesystem;

ProgramOutput run_suite(const std::vector<std::string>& args) {
  std::vector<std::string> command = cli_command();
  command.back() = SONIVEX_SUITE_PATH;
  std::vector<std::string> all(command.begin() + 1, command.end());
  all.insert(all.end(), args.begin(), args.end());
  return run_program(command.front(), all);
}

std::set<std::string> names_in(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

std::string usage_error(const std::string& message) {
  return "sonivex-suite: error: " + message +
         "\nTry 'sonivex-suite --help' for more information.\n";
}

// Two differing pairs, the manifest naming them beside it.
struct Package {
  TempDir dir;
  std::string manifest;
  Package() {
    dir.write("ref.wav", read_file(e2e_wav("tone_ref.wav")));
    dir.write("cut.wav", read_file(e2e_wav("tone_clipped.wav")));
    dir.write("trace.txt", read_file(trace_file("tsm_trace.txt")));
    manifest = dir.write("m.tsv", "id\tref\tcut\na\tref.wav\tcut.wav\nb\tref.wav\tcut.wav\n");
  }
  std::string path(const std::string& name) const { return (dir.path() / name).string(); }
};

#if SONIVEX_POSIX_TESTS
struct stat lstat_of(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info;
}
#endif

TEST(SuiteOutputsTest, EachKindOfTargetIsWrittenAsSonivexCliWritesIt) {
#if !SONIVEX_POSIX_TESTS
  GTEST_SKIP() << "makes FIFOs, device nodes, file modes and symbolic links (POSIX)";
#else
  Package package;
  const std::string reference_run = package.path("reference.jsonl");
  ASSERT_EQ(run_suite({"--jsonl", reference_run, package.manifest}).status, 1);
  const std::string lines = read_file(reference_run);
  ASSERT_FALSE(lines.empty());
  fs::remove(reference_run);
  const auto same_rows = [&](const std::string& got) {
    // Rows differ only in their timings; the end record follows them.
    EXPECT_EQ(std::count(got.begin(), got.end(), '\n'), 3) << got.size();
    EXPECT_NE(got.find("\n{\"end\": "), std::string::npos) << got.size();
    EXPECT_TRUE(got.starts_with("{\"id\": \"a\", \"seconds\": ")) << got;
  };

  // A private file stays private; a link stays a link and its file gets the rows.
  const std::string secret = package.dir.write("secret.jsonl", "old\n");
  ASSERT_EQ(::chmod(secret.c_str(), 0600), 0);
  ASSERT_EQ(run_suite({"--jsonl", secret, package.manifest}).status, 1);
  same_rows(read_file(secret));
  EXPECT_EQ(lstat_of(secret).st_mode & 07777, 0600u);
  const std::string real = package.dir.write("real.jsonl", "old\n");
  ASSERT_EQ(::symlink("real.jsonl", package.path("link.jsonl").c_str()), 0);
  ASSERT_EQ(run_suite({"--jsonl", package.path("link.jsonl"), package.manifest}).status, 1);
  EXPECT_TRUE(S_ISLNK(lstat_of(package.path("link.jsonl")).st_mode));
  same_rows(read_file(real));

  // A FIFO is written into, never replaced: its reader gets the rows.
  const std::string fifo = package.path("fifo.jsonl");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string received;
  std::thread reader([&] { received = read_file(fifo); });
  const ProgramOutput through_fifo = run_suite({"--jsonl", fifo, package.manifest});
  reader.join();
  EXPECT_EQ(through_fifo.status, 1) << through_fifo.err;
  same_rows(received);
  EXPECT_TRUE(S_ISFIFO(lstat_of(fifo).st_mode));

  // A directory is refused before any row runs: nothing on standard output.
  fs::create_directory(package.path("folder"));
  const ProgramOutput folder = run_suite({"--junit", package.path("folder"), package.manifest});
  EXPECT_EQ(folder.status, 2);
  EXPECT_EQ(folder.out, "");
  EXPECT_EQ(folder.err, "sonivex-suite: error: failed to write JUnit file " +
                            quote(package.path("folder")) + ": Is a directory\n");

  std::set<std::string> expected = {"m.tsv", "ref.wav", "cut.wav", "trace.txt", "secret.jsonl",
                                    "real.jsonl", "link.jsonl", "fifo.jsonl", "folder"};
  // A device node made here with the null device's numbers (as root a
  // rename would replace it with a regular file).
  if (::geteuid() == 0) {
    const std::string device = package.path("null.xml");
    ASSERT_EQ(::mknod(device.c_str(), S_IFCHR | 0666, ::makedev(1, 3)), 0);
    EXPECT_EQ(run_suite({"--junit", device, package.manifest}).status, 1);
    EXPECT_TRUE(S_ISCHR(lstat_of(device).st_mode));
    expected.insert("null.xml");
  }
  EXPECT_EQ(names_in(package.dir.path()), expected);
  if (::geteuid() != 0) GTEST_SKIP() << "the device node case needs root (mknod); the others ran";
#endif
}

TEST(SuiteOutputsTest, AnOutputThatNamesAnInputOrAnotherOutputIsAUsageError) {
  Package package;
  const std::string manifest = package.manifest;
  const std::string ref = package.path("ref.wav");
  const std::string cut = package.path("cut.wav");
  const std::string trace = package.path("trace.txt");
  const std::string traced = package.dir.write(
      "traced.tsv", "id\tref\tcut\ttsm_trace\nt\tref.wav\tcut.wav\ttrace.txt\n");
  const std::string shard = package.dir.write("s1.jsonl", "not read\n");
  const std::string other_shard = package.dir.write("s2.jsonl", "not read\n");
  const std::string fresh = package.path("fresh.xml");
  const std::string fresh_other = (package.dir.path() / "." / "fresh.xml").string();
  const std::string html = package.path("html");
  std::error_code link_error;
  const std::string link = package.path("link.wav");
  fs::create_symlink(ref, link, link_error);
  // In folder mode the pairs are the WAV files below the folders.
  fs::create_directories(package.path("refs"));
  fs::create_directories(package.path("cuts"));
  const std::string folder_ref = package.dir.write("refs/x.wav", read_file(ref));
  package.dir.write("cuts/x.wav", read_file(ref));
  // A cut where the page would put a row's excerpt.
  fs::create_directories(package.path("page"));
  package.dir.write("page/1-a.cut.wav", read_file(ref));
  const std::string listened = package.dir.write("listened.tsv", "id\tref\tcut\na\tref.wav\tpage/1-a.cut.wav\n");

  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  std::vector<Case> cases = {
      {{"--jsonl", manifest, manifest},
       "the output --jsonl FILE would overwrite the input MANIFEST: " + quote(manifest)},
      {{"--junit", ref, manifest},
       "the output --junit FILE would overwrite the input ref of row 1: " + quote(ref)},
      {{"--jsonl", cut, manifest},
       "the output --jsonl FILE would overwrite the input cut of row 1: " + quote(cut)},
      {{"--junit", trace, traced},
       "the output --junit FILE would overwrite the input tsm_trace of row 1: " + quote(trace)},
      {{"--jsonl", fresh, "--junit", fresh_other, manifest},
       "the output --junit FILE would write the same file as --jsonl FILE: " + quote(fresh_other)},
      {{"--html", html, "--junit", html + "/index.html", manifest},
       "the output --html DIR (its index.html) would write the same file as --junit FILE: " +
           quote(html + kFolderSeparator + "index.html")},
      {{"--ref-dir", package.path("refs"), "--cut-dir", package.path("cuts"), "--jsonl", folder_ref},
       "the output --jsonl FILE would overwrite the input ref of row 1: " + quote(folder_ref)},
      {{"--html", package.path("page"), listened},
       "the output --html DIR (the excerpt under test of row 1) would overwrite the input cut of "
       "row 1: " + quote(package.path("page") + kFolderSeparator + "1-a.cut.wav")},
      {{"merge", "--junit", shard, shard, other_shard},
       "the output --junit FILE would overwrite the input SHARD.jsonl: " + quote(shard)},
      {{"merge", "--jsonl", fresh, "--junit", fresh, shard},
       "the output --junit FILE would write the same file as --jsonl FILE: " + quote(fresh)},
  };
  if (!link_error) {
    cases.push_back({{"--jsonl", link, manifest},
                     "the output --jsonl FILE would overwrite the input ref of row 1: " + quote(link)});
  }
  const std::set<std::string> files_before = names_in(package.dir.path());
  for (const Case& c : cases) {
    std::string trace_text = "sonivex-suite";
    for (const std::string& arg : c.args) trace_text += " " + arg;
    SCOPED_TRACE(trace_text);
    expect_output(run_suite(c.args), {"", usage_error(c.message), 2});
    EXPECT_EQ(names_in(package.dir.path()), files_before);
    EXPECT_EQ(read_file(ref), read_file(e2e_wav("tone_ref.wav")));
    EXPECT_EQ(read_file(shard), "not read\n");
    EXPECT_EQ(read_file(manifest), "id\tref\tcut\na\tref.wav\tcut.wav\nb\tref.wav\tcut.wav\n");
  }
  // The null device conflicts with nothing: every output may go there.
  const std::string null_device = SONIVEX_POSIX_TESTS ? "/dev/null" : "NUL";
  EXPECT_EQ(run_suite({"--jsonl", null_device, "--junit", null_device, manifest}).status, 1);
  if (link_error) GTEST_SKIP() << "no symbolic link could be made: " << link_error.message();
}

}  // namespace
}  // namespace sonivex::testing
