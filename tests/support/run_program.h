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

/// A command: a program's path and the arguments that come before the
/// caller's.
using Command = std::vector<std::string>;

/// Runs `reference` and then `program` with the same arguments and streams,
/// and requires the same bytes from both (a test failure names what
/// differs): standard output, standard error, exit status, and each output
/// file the arguments name with --plot, --json or --cut-jbm-trace-epf (its
/// content, or that there is none). Between the runs those files are put
/// back as they were, so both runs start from the same files and the files
/// end as `program` leaves them. Returns what `program` printed.
ProgramOutput run_program_and_reference(const Command& program, const Command& reference,
                                        const std::vector<std::string>& args,
                                        StdoutTarget target = StdoutTarget::kPipe,
                                        StderrTarget err_target = StderrTarget::kPipe);

/// The command that starts a built program: its path, and in a cross build
/// whose programs run under an emulator (QEMU) that emulator's command before
/// it (SONIVEX_CLI_LAUNCHER, words separated by "|").
inline Command launch_command(const std::string& program) {
  Command command;
#ifdef SONIVEX_CLI_LAUNCHER
  const std::string words = SONIVEX_CLI_LAUNCHER;
  for (size_t start = 0; start <= words.size();) {
    const size_t end = std::min(words.find('|', start), words.size());
    command.push_back(words.substr(start, end - start));
    start = end + 1;
  }
#endif
  command.push_back(program);
  return command;
}

/// Runs `command` followed by `args`.
ProgramOutput run_command(const Command& command, const std::vector<std::string>& args,
                          StdoutTarget target = StdoutTarget::kPipe,
                          StderrTarget err_target = StderrTarget::kPipe);

#ifdef SONIVEX_CLI_PATH
/// The command that starts the built sonivex-cli.
inline Command cli_command() { return launch_command(SONIVEX_CLI_PATH); }

/// Runs the built sonivex-cli, which reads regular files in blocks. Where
/// the whole-file reference program is built, every run is repeated with it
/// and must give the same bytes.
inline ProgramOutput run_cli(const std::vector<std::string>& args,
                             StdoutTarget target = StdoutTarget::kPipe,
                             StderrTarget err_target = StderrTarget::kPipe) {
#ifdef SONIVEX_WHOLE_FILES_CLI_PATH
  return run_program_and_reference(cli_command(), launch_command(SONIVEX_WHOLE_FILES_CLI_PATH),
                                   args, target, err_target);
#else
  return run_command(cli_command(), args, target, err_target);
#endif
}
#endif

}  // namespace sonivex::testing

#endif  // SONIVEX_TESTS_SUPPORT_RUN_PROGRAM_H_
