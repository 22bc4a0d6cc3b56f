// The installed man pages (docs/sonivex-cli.1, docs/sonivex-suite.1) against
// the programs: every option the help screen lists has an entry, every option
// entry is one the program knows, every exit status the program can end with
// is explained, and groff renders the page without a warning.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "support/run_program.h"

namespace sonivex::testing {
namespace {

const std::string kManPage = SONIVEX_EXAMPLES_DIR "/../docs/sonivex-cli.1";
const std::string kSuiteManPage = SONIVEX_EXAMPLES_DIR "/../docs/sonivex-suite.1";

// An unopenable path yields an empty string rather than an error, so each caller asserts that the
// page is not empty.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

/// roff writes a minus sign as "\-"; the program's options in plain text.
std::string unescape_minus(std::string text) {
  // Drops only a backslash directly followed by a minus, so the tag \-\-json reads as --json;
  // every other backslash stays.
  std::string plain;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '-') continue;
    plain += text[i];
  }
  return plain;
}

/// The lines of one section (".SH NAME" up to the next ".SH").
std::string section(const std::string& page, const std::string& name) {
  const size_t start = page.find("\n.SH " + name + "\n");
  if (start == std::string::npos) return "";
  // Six is the five characters of "\n.SH " plus the newline after the name, so for "OPTIONS" the
  // body starts 13 characters past the match; with no later ".SH" the section runs to the end of
  // the page.
  const size_t body = start + name.size() + 6;
  const size_t end = page.find("\n.SH ", body);
  return page.substr(body, end == std::string::npos ? std::string::npos : end - body);
}

/// The options named in the tags of a section's ".TP" entries.
std::set<std::string> entry_options(const std::string& section_text) {
  std::set<std::string> options;
  std::istringstream lines(section_text);
  std::string line;
  bool tag_next = false;
  const std::regex option(R"(--?[A-Za-z][A-Za-z-]*)");
  while (std::getline(lines, line)) {
    if (tag_next) {
      const std::string plain = unescape_minus(line);
      for (std::sregex_iterator it(plain.begin(), plain.end(), option), end; it != end; ++it) {
        options.insert(it->str());
      }
    }
    // Set after the scan, so a line that is exactly ".TP" arms the flag for the one line after it,
    // the entry's tag; description lines are never scanned.
    tag_next = line == ".TP";
  }
  return options;
}

/// The short and long options of the help screen ("-f, --frame-size-ms"),
/// on the lines that start with `indent` and a dash.
std::set<std::string> help_options(const std::string& help, const std::string& indent) {
  std::set<std::string> options;
  // The dash must start the text or follow a space or comma, so hyphens inside words such as
  // "frame-size" start no match; group 2 is the option itself.
  const std::regex option(R"((^|[ ,])(--?[A-Za-z][A-Za-z-]*))");
  std::istringstream lines(help);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind(indent + "-", 0) != 0) continue;
    // The tag ends at the first double space after the indent, where the description starts: "  -j
    // <N>  text" gives "  -j <N>" and so "-j"; with no double space the whole line is the tag.
    const std::string tag = line.substr(0, line.find("  ", indent.size()));
    for (std::sregex_iterator it(tag.begin(), tag.end(), option), end; it != end; ++it) {
      options.insert((*it)[2].str());
    }
  }
  return options;
}

/// The short and long options of the help screen ("-f, --frame-size-ms").
std::set<std::string> help_options(const std::string& help) {
  // Takes lines of four spaces and a dash, or of eight spaces and two dashes, and scans each whole
  // line rather than a tag column.
  std::set<std::string> options;
  const std::regex option(R"((^|[ ,])(--?[A-Za-z][A-Za-z-]*))");
  std::istringstream lines(help);
  std::string line;
  while (std::getline(lines, line)) {
    // The option lines are indented; the usage line names the program.
    if (line.rfind("    -", 0) != 0 && line.rfind("        --", 0) != 0) continue;
    for (std::sregex_iterator it(line.begin(), line.end(), option), end; it != end; ++it) {
      options.insert((*it)[2].str());
    }
  }
  return options;
}

TEST(ManPageTest, DescribesExactlyTheOptionsOfTheHelpScreen) {
  const std::string page = read_file(kManPage);
  ASSERT_FALSE(page.empty()) << "cannot read " << kManPage;
  const ProgramOutput help = run_cli({"--help"});
  ASSERT_EQ(help.status, 0);
  const std::set<std::string> in_help = help_options(help.out);
  // Two options that must be found, so a help layout the parser no longer reads fails here rather
  // than passing with two empty sets.
  ASSERT_TRUE(in_help.count("--mld-max")) << help.out;
  ASSERT_TRUE(in_help.count("-f")) << help.out;

  const std::set<std::string> in_page = entry_options(section(page, "OPTIONS"));
  // Checked in both directions: options lacking an entry, then entries naming options the program
  // does not list.
  for (const std::string& option : in_help) {
    EXPECT_TRUE(in_page.count(option)) << option << " of --help has no entry in " << kManPage;
  }
  for (const std::string& option : in_page) {
    EXPECT_TRUE(in_help.count(option)) << option << " of " << kManPage << " is not in --help";
  }
}

TEST(ManPageTest, ExplainsEveryExitStatus) {
  const std::string page = read_file(kManPage);
  ASSERT_FALSE(page.empty()) << "cannot read " << kManPage;
  const std::string statuses = section(page, "EXIT STATUS");
  // Each status must be a bold tag on the line right after its own ".TP".
  for (const char* status : {"0", "1", "2", "101"}) {
    EXPECT_NE(statuses.find(std::string(".TP\n.B ") + status + "\n"), std::string::npos)
        << "no entry for exit status " << status;
  }
}

TEST(ManPageTest, NamesTheProgramVersion) {
  const std::string page = read_file(kManPage);
  ASSERT_FALSE(page.empty()) << "cannot read " << kManPage;
  const ProgramOutput version = run_cli({"--version"});
  ASSERT_EQ(version.status, 0);
  // "sonivex-cli 0.4.0+ivas\n": the release without the build tag.
  const std::string number = version.out.substr(version.out.find(' ') + 1,
                                                version.out.find_first_of("+\n") -
                                                    version.out.find(' ') - 1);
  // In "sonivex-cli 0.4.0+ivas\n" the space is at 11 and '+' at 17, so the substring is 17 - 11 -
  // 1 = 5 characters, "0.4.0", which the title line must carry as "sonivex 0.4.0".
  EXPECT_NE(page.find(".TH SONIVEX-CLI 1 \"\" \"sonivex " + number + "\""), std::string::npos)
      << "the title line does not name sonivex " << number;
}

// Keeps every element of cli_command() but the last, which is swapped for SONIVEX_SUITE_PATH; the
// first element is run with the rest as leading arguments.
ProgramOutput run_suite(const std::vector<std::string>& args) {
  std::vector<std::string> command = cli_command();
  command.back() = SONIVEX_SUITE_PATH;
  std::vector<std::string> all(command.begin() + 1, command.end());
  all.insert(all.end(), args.begin(), args.end());
  return run_program(command.front(), all);
}

TEST(ManPageTest, SuitePageDescribesExactlyTheOptionsOfItsHelpScreen) {
  const std::string page = read_file(kSuiteManPage);
  ASSERT_FALSE(page.empty()) << "cannot read " << kSuiteManPage;
  const ProgramOutput help = run_suite({"--help"});
  ASSERT_EQ(help.status, 0);
  // The suite's options are indented by two spaces, so the tag-column parser is used here.
  const std::set<std::string> in_help = help_options(help.out, "  ");
  ASSERT_TRUE(in_help.count("--run-id")) << help.out;
  ASSERT_TRUE(in_help.count("-j")) << help.out;
  const std::set<std::string> in_page = entry_options(section(page, "OPTIONS"));
  for (const std::string& option : in_help) {
    EXPECT_TRUE(in_page.count(option)) << option << " of --help has no entry in " << kSuiteManPage;
  }
  for (const std::string& option : in_page) {
    EXPECT_TRUE(in_help.count(option)) << option << " of " << kSuiteManPage << " is not in --help";
  }
  const std::string statuses = section(page, "EXIT STATUS");
  for (const char* status : {"0", "1", "2"}) {
    EXPECT_NE(statuses.find(std::string(".TP\n.B ") + status + "\n"), std::string::npos)
        << "no entry for exit status " << status;
  }
  const ProgramOutput version = run_suite({"--version"});
  const std::string number = version.out.substr(version.out.find(' ') + 1,
                                                version.out.find_first_of("+\n") -
                                                    version.out.find(' ') - 1);
  EXPECT_NE(page.find(".TH SONIVEX-SUITE 1 \"\" \"sonivex " + number + "\""), std::string::npos);
}

std::string groff_path() {
  // The first of these fixed paths that opens is used; if none opens, the path is empty and the
  // test is skipped.
  for (const char* path : {"/usr/bin/groff", "/usr/local/bin/groff", "/opt/homebrew/bin/groff"}) {
    if (std::ifstream(path).good()) return path;
  }
  return "";
}

TEST(ManPageTest, GroffRendersBothPagesWithoutWarnings) {
  const std::string groff = groff_path();
  if (groff.empty()) GTEST_SKIP() << "groff is not installed: the pages are not rendered";
  for (const std::string& page : {kManPage, kSuiteManPage}) {
    // -man loads the man macros, -ww enables all warnings and -z discards the formatted output, so
    // any diagnostic lands on stderr, which must stay empty.
    const ProgramOutput run = run_program(groff, {"-man", "-ww", "-z", page});
    EXPECT_EQ(run.status, 0) << page;
    EXPECT_EQ(run.err, "") << page;
  }
}

}  // namespace
}  // namespace sonivex::testing
