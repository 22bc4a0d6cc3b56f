// The files a run writes (--json, --plot, --cut-jbm-trace-epf) are replaced
// whole or left untouched, never overwrite an input, and never leave a
// temporary file behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "e2e/e2e_files.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "sonivex_support/quote.h"

namespace sonivex::testing {
namespace {

std::set<std::string> names_in(const std::filesystem::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

std::string usage_error(const std::string& message) {
  return "error: " + message +
         "\n\nUSAGE:\n    sonivex-cli [OPTIONS] <REF_WAV_FILENAME> <CUT_WAV_FILENAME>\n\n"
         "For more information try --help\n";
}

// Two timestamps 5000 frames apart: an error pattern of 10 kB.
// 5000 frames of RTP time played in as long, so that the error pattern file
// (10 002 bytes) outgrows the file size limit below.
const char kGapTrace[] = "0;0;12;20;1;0\n1;100000;33;100000;1;0\n";

TEST(OutputFilesTest, AnOutputThatNamesAnInputIsAUsageError) {
  const TempDir dir;
  const std::string ref = dir.write("ref.wav", read_file(e2e_wav("tone_ref.wav")));
  const std::string cut = dir.write("cut.wav", read_file(e2e_wav("tone_clipped.wav")));
  const std::string trace = dir.write("cut_trace.txt", read_file(trace_file("cut_jbm_trace.txt")));
  const std::string tsm = dir.write("tsm.txt", read_file(trace_file("tsm_trace.txt")));
  const std::string hard_link = (dir.path() / "hard.wav").string();
  std::filesystem::create_hard_link(cut, hard_link);
  const std::string symlink = (dir.path() / "soft.txt").string();
  std::error_code symlink_error;
  std::filesystem::create_symlink(trace, symlink, symlink_error);
  const std::string other_path = (dir.path() / ".." / dir.path().filename() / "ref.wav").string();
  const std::string fresh = (dir.path() / "fresh.json").string();
  const std::string fresh_other = (dir.path() / "." / "fresh.json").string();
  const std::string missing = (dir.path() / "missing.wav").string();

  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{ref, cut, "--json", cut},
       "The argument '--json <FILE>' would overwrite the input file of '<CUT_WAV_FILENAME>': " +
           quote(cut)},
      {{ref, cut, "--plot", other_path},
       "The argument '--plot <FILE>' would overwrite the input file of '<REF_WAV_FILENAME>': " +
           quote(other_path)},
      {{ref, cut, "--json", hard_link},
       "The argument '--json <FILE>' would overwrite the input file of '<CUT_WAV_FILENAME>': " +
           quote(hard_link)},
      {{ref, cut, "--cut-jbm-trace", trace, "--cut-jbm-trace-epf", symlink},
       "The argument '--cut-jbm-trace-epf <CUT_JBM_TRACE_EPF>' would overwrite the input file of "
       "'--cut-jbm-trace <CUT_JBM_TRACE>': " + quote(symlink)},
      {{ref, cut, "--ref-jbm-trace", trace, "--cut-jbm-trace", trace, "--json", trace},
       "The argument '--json <FILE>' would overwrite the input file of "
       "'--ref-jbm-trace <REF_JBM_TRACE>': " + quote(trace)},
      {{ref, cut, "--tsm-trace", tsm, "--plot", tsm},
       "The argument '--plot <FILE>' would overwrite the input file of "
       "'--tsm-trace <TSM_TRACE>': " + quote(tsm)},
      // Before anything is read: the missing reference is never looked at.
      {{missing, cut, "--plot", cut},
       "The argument '--plot <FILE>' would overwrite the input file of '<CUT_WAV_FILENAME>': " +
           quote(cut)},
      // A file not there yet, named twice.
      {{ref, cut, "--plot", fresh, "--json", fresh_other},
       "The argument '--json <FILE>' would write the same file as '--plot <FILE>': " +
           quote(fresh_other)},
      {{ref, missing, "--json", missing},
       "The argument '--json <FILE>' would overwrite the input file of '<CUT_WAV_FILENAME>': " +
           quote(missing)},
  };
  const std::set<std::string> files_before = names_in(dir.path());
  for (const Case& c : cases) {
    // Without symbolic links (Wine) the case of the link is left for last.
    if (symlink_error && c.message.find(quote(symlink)) != std::string::npos) continue;
    SCOPED_TRACE(command_line(c.args));
    expect_output(run_cli(c.args), {"", usage_error(c.message), 2});
    EXPECT_EQ(read_file(cut), read_file(e2e_wav("tone_clipped.wav")));
    EXPECT_EQ(read_file(trace), read_file(trace_file("cut_jbm_trace.txt")));
    EXPECT_EQ(names_in(dir.path()), files_before);
  }
  // Devices are written, never replaced: both reports may go to the null
  // device (/dev/null; NUL on Windows).
  const std::string null_device = SONIVEX_POSIX_TESTS ? "/dev/null" : "NUL";
  const ProgramOutput run = run_cli({ref, cut, "--json", null_device, "--plot", null_device});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "");
  if (symlink_error) {
    GTEST_SKIP() << "the case of a symbolic link did not run: this system made none ("
                 << symlink_error.message() << ")";
  }
}

// A full disk as a file size limit of the program (`ulimit -f`, with SIGXFSZ
// ignored so that the write fails with EFBIG instead of killing it).
ProgramOutput run_cli_with_file_size_limit(const std::vector<std::string>& args) {
  std::vector<std::string> shell_args = {"-c", "trap '' XFSZ; ulimit -f 4; exec \"$0\" \"$@\""};
  const std::vector<std::string> cli = cli_command();
  shell_args.insert(shell_args.end(), cli.begin(), cli.end());
  shell_args.insert(shell_args.end(), args.begin(), args.end());
  return run_program("/bin/sh", shell_args);
}

TEST(OutputFilesTest, AFullDiskLeavesTheOldFilesWholeAndNoTemporaryFile) {
  if (!SONIVEX_POSIX_TESTS || !std::filesystem::exists("/bin/sh")) {
    GTEST_SKIP() << "needs a POSIX /bin/sh for the file size limit (ulimit -f)";
  }
  const TempDir dir;
  const std::string old_content = "the previous run's file\n";
  const std::string path = dir.write("out", old_content);
  const std::string trace = dir.write("gap_trace.txt", kGapTrace);
  struct Case {
    std::vector<std::string> args;
    std::string what;
  };
  const Case cases[] = {
      {{example_wav("ref.wav"), example_wav("cut.wav"), "--json", path}, "JSON report"},
      {{example_wav("ref.wav"), example_wav("cut.wav"), "--plot", path}, "plot"},
      {{e2e_wav("jbm_ref.wav"), e2e_wav("jbm_cut.wav"), "--cut-jbm-trace", trace,
        "--cut-jbm-trace-epf", path},
       "error pattern file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ProgramOutput run = run_cli_with_file_size_limit(c.args);
    EXPECT_EQ(run.status, 101);
    EXPECT_EQ(run.err, "failed to write " + c.what + " \"" + path + "\": File too large\n");
    EXPECT_EQ(read_file(path), old_content);
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"out", "gap_trace.txt"}));
  }
  // Without the limit the same runs write the files.
  ASSERT_EQ(run_cli(cases[2].args).status, 1);
  EXPECT_EQ(read_file(path).size(), 10002u);
}

// The temporary files are made before the inputs are read; a run that stops
// on an input removes them: the plot is never created, and the JSON file is
// replaced by the document of the stop, so that it describes this run.
TEST(OutputFilesTest, ARunThatStopsEarlyLeavesNoNewPlotAndNoTemporaryFile) {
  const TempDir dir;
  const std::string old_json = dir.write("old.json", "{\"old\": true}\n");
  const std::string new_svg = (dir.path() / "new.svg").string();
  const std::string bad_cut = dir.write("bad.wav", "RIFF");
  const ProgramOutput run =
      run_cli({example_wav("ref.wav"), bad_cut, "--json", old_json, "--plot", new_svg});
  EXPECT_EQ(run.status, 101);
  EXPECT_NE(read_file(old_json).find("\"error\": \"Failed to read enough bytes.\""),
            std::string::npos);
  EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"old.json", "bad.wav"}));
}

}  // namespace
}  // namespace sonivex::testing
