// Runs a program with arguments, in a clean environment, and captures what
// it writes to stdout and stderr and its exit status.
#ifndef SONIVEX_TESTS_SUPPORT_RUN_PROGRAM_H_
#define SONIVEX_TESTS_SUPPORT_RUN_PROGRAM_H_

#include <algorithm>
#include <string>
#include <vector>

namespace sonivex::testing {

struct ProgramOutput {
  std::string out;
  std::string err;
  int status = -1;  // exit status, or 128 + signal number
};

/// Where the program's standard output goes: a pipe the test reads, nowhere
/// (the descriptor closed, as `>&-` does), or /dev/full (every write fails
/// with "No space left on device").
enum class StdoutTarget { kPipe, kClosed, kDevFull };

/// Where standard error goes: a pipe, or a pseudo-terminal (raw mode), for
/// what the program prints only when a person watches.
enum class StderrTarget { kPipe, kTerminal };

/// Why this system cannot start a program with these targets (no /dev/full,
/// no pseudo-terminal on Windows); empty when it can. A test that needs them
/// skips with this reason: SONIVEX_SKIP_UNLESS_TARGETS(target, err_target).
std::string unsupported_reason(StdoutTarget target, StderrTarget err_target = StderrTarget::kPipe);

#define SONIVEX_SKIP_UNLESS_TARGETS(...)                                                  \
  do {                                                                                    \
    const std::string sonivex_why = ::sonivex::testing::unsupported_reason(__VA_ARGS__); \
    if (!sonivex_why.empty()) GTEST_SKIP() << sonivex_why;                               \
  } while (false)

/// Runs `program`; an unsupported target (see unsupported_reason) throws.
ProgramOutput run_program(const std::string& program, const std::vector<std::string>& args,
                          StdoutTarget target = StdoutTarget::kPipe,
                          StderrTarget err_target = StderrTarget::kPipe);

#ifdef SONIVEX_CLI_PATH
/// The command that starts the built program: its path, and in a cross
/// build whose programs run under an emulator (QEMU) that emulator's command
/// before it (SONIVEX_CLI_LAUNCHER, words separated by "|").
inline std::vector<std::string> cli_command() {
  std::vector<std::string> command;
#ifdef SONIVEX_CLI_LAUNCHER
  const std::string words = SONIVEX_CLI_LAUNCHER;
  for (size_t start = 0; start <= words.size();) {
    const size_t end = std::min(words.find('|', start), words.size());
    command.push_back(words.substr(start, end - start));
    start = end + 1;
  }
#endif
  command.push_back(SONIVEX_CLI_PATH);
  return command;
}

/// Runs the built program.
inline ProgramOutput run_cli(const std::vector<std::string>& args,
                             StdoutTarget target = StdoutTarget::kPipe,
                             StderrTarget err_target = StderrTarget::kPipe) {
  const std::vector<std::string> command = cli_command();
  std::vector<std::string> all(command.begin() + 1, command.end());
  all.insert(all.end(), args.begin(), args.end());
  return run_program(command.front(), all, target, err_target);
}
#endif

}  // namespace sonivex::testing

#endif  // SONIVEX_TESTS_SUPPORT_RUN_PROGRAM_H_
