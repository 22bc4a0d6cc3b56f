// Runs commands: one program, or a program and the whole-file reference
// program with the same arguments, requiring the same bytes from both.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string_view>

#include "support/run_program.h"

namespace sonivex::testing {

namespace {

// The paths the arguments name as output files.
std::vector<std::string> output_paths(const std::vector<std::string>& args) {
  std::vector<std::string> paths;
  for (size_t i = 0; i < args.size(); ++i) {
    // Each option is matched in both spellings, "--json out.json" and "--json=out.json"; the
    // separate form takes a value only when another argument follows.
    for (std::string_view option : {"--plot", "--json", "--cut-jbm-trace-epf"}) {
      const std::string& arg = args[i];
      if (arg == option && i + 1 < args.size()) paths.push_back(args[i + 1]);
      // The '=' test keeps a longer option such as "--jsonx=f" from matching "--json".
      if (arg.size() > option.size() && arg.compare(0, option.size(), option) == 0 &&
          arg[option.size()] == '=') {
        paths.push_back(arg.substr(option.size() + 1));
      }
    }
    // --excerpt names a directory that gets two files.
    std::optional<std::string> excerpt_dir;
    if (args[i] == "--excerpt" && i + 1 < args.size()) excerpt_dir = args[i + 1];
    // 10 is the length of "--excerpt=", so "--excerpt=dir" yields "dir/excerpt_ref.wav" and
    // "dir/excerpt_cut.wav".
    if (args[i].rfind("--excerpt=", 0) == 0) excerpt_dir = args[i].substr(10);
    if (excerpt_dir) {
      for (const char* name : {"excerpt_ref.wav", "excerpt_cut.wav"}) {
        paths.push_back(*excerpt_dir + "/" + name);
      }
    }
  }
  return paths;
}

// A regular file's content; nothing for anything else (missing, a
// directory, a device such as /dev/null).
std::optional<std::string> regular_file(const std::string& path) {
  std::error_code error;
  // With the error_code overload, a missing or unreadable path counts as not regular instead of
  // throwing.
  if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Restores a path to a snapshot from regular_file: saved content is written back whole. With no
// saved content, a file a run created is removed, while a directory or device at that path is left
// alone.
void put_back(const std::string& path, const std::optional<std::string>& content) {
  std::error_code error;
  if (!content) {
    if (std::filesystem::is_regular_file(path, error)) std::filesystem::remove(path, error);
    return;
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << *content;
}

// Used only in failure messages, and it starts with sonivex-cli whichever commands actually ran.
std::string command(const std::vector<std::string>& args) {
  std::string text = "sonivex-cli";
  for (const std::string& arg : args) text += " " + arg;
  return text;
}

}  // namespace

ProgramOutput run_command(const Command& command, const std::vector<std::string>& args,
                          StdoutTarget target, StderrTarget err_target) {
  // The first word of a Command is the program, and the rest go before the caller's arguments, so
  // a Command must not be empty.
  std::vector<std::string> all(command.begin() + 1, command.end());
  all.insert(all.end(), args.begin(), args.end());
  return run_program(command.front(), all, target, err_target);
}

ProgramOutput run_program_and_reference(const Command& program, const Command& reference,
                                        const std::vector<std::string>& args, StdoutTarget target,
                                        StderrTarget err_target) {
  // The snapshot is taken before either run, so both runs start from the same files.
  const std::vector<std::string> paths = output_paths(args);
  std::vector<std::optional<std::string>> before;
  for (const std::string& path : paths) before.push_back(regular_file(path));

  const ProgramOutput expected = run_command(reference, args, target, err_target);
  std::vector<std::optional<std::string>> expected_files;
  for (const std::string& path : paths) expected_files.push_back(regular_file(path));
  // Restoring before the second run keeps a file that the reference created or changed from making
  // the program's run look right.
  for (size_t i = 0; i < paths.size(); ++i) put_back(paths[i], before[i]);

  const ProgramOutput actual = run_command(program, args, target, err_target);
  const std::string context = "files read in blocks against the whole-file reference: " +
                              command(args);
  EXPECT_EQ(actual.out, expected.out) << context;
  EXPECT_EQ(actual.err, expected.err) << context;
  EXPECT_EQ(actual.status, expected.status) << context;
  // Comparing the optionals also requires that a file exists after both runs or after neither.
  for (size_t i = 0; i < paths.size(); ++i) {
    EXPECT_EQ(regular_file(paths[i]), expected_files[i]) << context << "; output " << paths[i];
  }
  return actual;
}

}  // namespace sonivex::testing
