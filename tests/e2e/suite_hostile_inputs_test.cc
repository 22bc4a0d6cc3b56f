// sonivex-suite under hostile inputs: shard lines whose numbers claim what
// their files do not hold, and blank lines between rows.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/e2e_files.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace sonivex::testing {
namespace {

namespace fs = std::filesystem;

ProgramOutput run_suite(const std::vector<std::string>& args) {
  std::vector<std::string> command = cli_command();
  command.back() = SONIVEX_SUITE_PATH;
  std::vector<std::string> all(command.begin() + 1, command.end());
  all.insert(all.end(), args.begin(), args.end());
  return run_program(command.front(), all);
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// One differing pair, run as shard 1 of 1 with its excerpts: the line every
// case bends.
struct OneShard {
  TempDir dir;
  std::string line;
  OneShard() {
    dir.write("ref.wav", read_file(e2e_wav("tone_ref.wav")));
    dir.write("cut.wav", read_file(e2e_wav("tone_clipped.wav")));
    const std::string manifest = dir.write("m.tsv", "id\tref\tcut\na\tref.wav\tcut.wav\n");
    const std::string jsonl = (dir.path() / "s.jsonl").string();
    EXPECT_EQ(run_suite({"--excerpts", "--jsonl", jsonl, manifest}).status, 1);
    line = read_file(jsonl);
  }
};

TEST(SuiteHostileInputsTest, MergeChecksEveryNumberBeforeUseAndEndsFast) {
  OneShard shard;
  const std::string& line = shard.line;
  ASSERT_NE(line.find("\"rows\": 1,"), std::string::npos) << line;
  struct Case {
    const char* what;
    std::string content;
    std::string message;  // after "<file>:<line>: "; empty: after "error: "
  };
  const Case cases[] = {
      {"rows -1", replaced(line, "\"rows\": 1,", "\"rows\": -1,"),
       "1: suite.rows -1 is not a whole number from 1 to 1000000000"},
      {"rows 1e11", replaced(line, "\"rows\": 1,", "\"rows\": 1e11,"),
       "1: suite.rows 1e11 is not a whole number from 1 to 1000000000"},
      {"seconds 1e999", replaced(line, "\"seconds\": ", "\"seconds\": 1e999, \"x\": "),
       "1: seconds 1e999 is not a number of seconds from 0 to 1e9"},
      {"seconds -5", replaced(line, "\"seconds\": ", "\"seconds\": -5, \"x\": "),
       "1: seconds -5 is not a number of seconds from 0 to 1e9"},
      // An excerpt claiming more samples than it holds, or a sample rate no
      // WAV header can carry: nothing is sized or written by them.
      {"excerpt of 1e11 samples",
       replaced(line, "\"ref\": {\"range\": [0, 12000]", "\"ref\": {\"range\": [0, 100000000000]"),
       "1: suite.excerpts: ref.samples is not of excerpts the suite writes"},
      {"excerpt at 4 GHz",
       replaced(line, "\"sample_rate\": 48000", "\"sample_rate\": 4000000000"),
       "1: suite.excerpts: ref.sample_rate is not of excerpts the suite writes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = shard.dir.write("bad.jsonl", c.content);
    const std::string junit = (shard.dir.path() / "j.xml").string();
    const auto start = std::chrono::steady_clock::now();
    const ProgramOutput merge = run_suite({"merge", "--junit", junit, file});
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_EQ(merge.status, 2);
    EXPECT_EQ(merge.err, "sonivex-suite: error: " + file + ":" + c.message + "\n");
    EXPECT_FALSE(fs::exists(junit));
  }
  // A line claiming a hundred million rows: refused for the rows it lacks,
  // with memory for the one line it has.
  const std::string many = shard.dir.write(
      "many.jsonl", replaced(replaced(line, "\"rows\": 1,", "\"rows\": 100000000,"), "\"row\": 1,",
                             "\"row\": 100000000,"));
  const ProgramOutput merge = run_suite({"merge", many});
  EXPECT_EQ(merge.status, 2);
  EXPECT_EQ(merge.err,
            "sonivex-suite: error: row 1 of 100000000 is in none of the files (is a shard missing?)\n");
}

// A shard line carries the plot's numbers, not a picture: the merge draws
// every plot it publishes itself. Markup in a line (an SVG member of another
// hand, a report, a plot member that is not numbers) never reaches a page or
// an attachment as markup.
TEST(SuiteHostileInputsTest, MarkupInAShardLineIsNeverPublished) {
  OneShard shard;
  const std::string html = (shard.dir.path() / "html").string();
  const std::string junit = (shard.dir.path() / "j.xml").string();
  const std::string script = "<script>alert(1)</script>";
  const std::string carried = replaced(
      replaced(shard.line, "\"text_report\": \"", "\"text_report\": \"" + script),
      "\"suite\": {", "\"suite\": {\"plot_svg\": \"<svg>" + script + "</svg>\", ");
  const std::string file = shard.dir.write("script.jsonl", carried);
  const ProgramOutput merge = run_suite({"merge", "--html", html, "--junit", junit, file});
  EXPECT_EQ(merge.status, 1) << merge.err;
  std::vector<std::string> published = {junit, (fs::path(html) / "index.html").string()};
  size_t plots = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(html)) {
    if (entry.path().extension() == ".svg") {
      published.push_back(entry.path().string());
      ++plots;
    }
  }
  EXPECT_EQ(plots, 1u);
  for (const std::string& path : published) {
    SCOPED_TRACE(path);
    const std::string content = read_file(path);
    EXPECT_EQ(content.find("<script>alert"), std::string::npos);
    EXPECT_EQ(content.find("<svg><script"), std::string::npos);
  }
  // A plot member holding markup where numbers belong: the line is refused
  // before anything is written.
  fs::remove_all(html);
  fs::remove(junit);
  const std::string bent = shard.dir.write(
      "bent.jsonl", replaced(shard.line, "\"x_max\": ", "\"x_max\": \"" + script + "\", \"y\": "));
  const ProgramOutput refused = run_suite({"merge", "--html", html, "--junit", junit, bent});
  EXPECT_EQ(refused.status, 2);
  EXPECT_TRUE(refused.err.starts_with("sonivex-suite: error: " + bent + ":1: ")) << refused.err;
  EXPECT_FALSE(fs::exists(html));
  EXPECT_FALSE(fs::exists(junit));
}

TEST(SuiteHostileInputsTest, BlankLinesInAShardAreSkipped) {
  OneShard shard;
  const std::string file = shard.dir.write("blank.jsonl", "\n  \r\n" + shard.line + "\n\n");
  const std::string jsonl = (shard.dir.path() / "merged.jsonl").string();
  const ProgramOutput merge = run_suite({"merge", "--jsonl", jsonl, file});
  EXPECT_EQ(merge.status, 1) << merge.err;
  EXPECT_EQ(read_file(jsonl), shard.line);
}

std::string find_in_path(const std::string& program) {
  for (const char* dir : {"/usr/bin", "/bin", "/usr/local/bin"}) {
    const fs::path candidate = fs::path(dir) / program;
    if (fs::exists(candidate)) return candidate.string();
  }
  return "";
}

// Lines that are the suite's in form but carry ids with tabs, line feeds,
// escape sequences and NUL, reports with control characters that XML 1.0
// cannot carry, and the longest time a row may claim: the row lines stay
// one per row, and the JUnit file still validates against its schema.
TEST(SuiteHostileInputsTest, HostileButWellFormedLinesMakeValidOutputs) {
  OneShard shard;
  const std::string& line = shard.line;
  const std::string hostile =
      replaced(replaced(replaced(line, "\"id\": \"a\"", "\"id\": \"a\\tb\\nrow\\u001b[2J\\u0000\""),
                        "\"seconds\": ", "\"seconds\": 1e9, \"x\": "),
               "\"text_report\": \"", "\"text_report\": \"\\u0001\\u001b\\ufffe");
  const std::string file = shard.dir.write("hostile.jsonl", hostile);
  const std::string junit = (shard.dir.path() / "j.xml").string();
  const ProgramOutput merge = run_suite({"merge", "--junit", junit, file});
  EXPECT_EQ(merge.status, 1) << merge.err;
  EXPECT_TRUE(merge.out.starts_with(
      "row\t\"a\\tb\\nrow\\u{1b}[2J\\0\"\tdiffer\t48.105206\t-\t1000000000.000\ntotals\t"))
      << merge.out;
  const std::string xmllint = find_in_path("xmllint");
  if (xmllint.empty()) GTEST_SKIP() << "xmllint is not installed (Debian: libxml2-utils): no schema check";
  const ProgramOutput check = run_program(
      xmllint, {"--noout", "--schema", std::string(SONIVEX_FIXTURES_DIR) + "/suite/junit.xsd", junit});
  EXPECT_EQ(check.status, 0) << check.err << read_file(junit);
}

// More jobs than the system gives threads: the threads it gives take all the
// rows. Each thread's stack is as large as the stack limit (1 GB here) and
// the address space holds about two of them, so that starting the third
// fails while memory for the comparisons is left.
TEST(SuiteHostileInputsTest, MoreJobsThanThreadsRunsWithTheThreadsThereAre) {
#if !SONIVEX_POSIX_TESTS
  GTEST_SKIP() << "limits threads through the shell's ulimit (POSIX)";
#elif defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer needs more address space than the limit leaves";
#else
  TempDir dir;
  std::string manifest = "id\tref\tcut\n";
  for (int i = 0; i < 40; ++i) {
    manifest += "r" + std::to_string(i) + "\t" + e2e_wav("tone_ref.wav") + "\t" +
                e2e_wav("tone_clipped.wav") + "\n";
  }
  const std::string path = dir.write("m.tsv", manifest);
  const std::vector<std::string> suite = launch_command(SONIVEX_SUITE_PATH);
  std::vector<std::string> args = {
      "-c", "export MALLOC_ARENA_MAX=1; ulimit -s 1000000 && ulimit -v 2500000 && exec \"$@\"",
      "sh"};
  args.insert(args.end(), suite.begin(), suite.end());
  args.insert(args.end(), {"--jobs", "1000", path});
  const ProgramOutput limited = run_program("/bin/sh", args);
  EXPECT_EQ(limited.status, 1) << limited.err;
  EXPECT_EQ(limited.err, "");
  const size_t totals = limited.out.find("totals\tpairs=40\tbit_exact=0\taccepted=0\tfailed=40\terrors=0");
  EXPECT_NE(totals, std::string::npos) << limited.out;
#endif
}

}  // namespace
}  // namespace sonivex::testing
