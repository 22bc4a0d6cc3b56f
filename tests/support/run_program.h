// Runs a program with arguments, in a clean environment, and captures what
// it writes to stdout and stderr and its exit status.
#ifndef SONIVEX_TESTS_SUPPORT_RUN_PROGRAM_H_
#define SONIVEX_TESTS_SUPPORT_RUN_PROGRAM_H_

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

ProgramOutput run_program(const std::string& program, const std::vector<std::string>& args,
                          StdoutTarget target = StdoutTarget::kPipe,
                          StderrTarget err_target = StderrTarget::kPipe);

/// Runs `reference` and then `program` with the same arguments and streams,
/// and requires the same bytes from both (a test failure names what
/// differs): standard output, standard error, exit status, and each output
/// file the arguments name with --plot, --json or --cut-jbm-trace-epf (its
/// content, or that there is none). Between the runs those files are put
/// back as they were, so both runs start from the same files and the files
/// end as `program` leaves them. Returns what `program` printed.
ProgramOutput run_program_and_reference(const std::string& program, const std::string& reference,
                                        const std::vector<std::string>& args,
                                        StdoutTarget target = StdoutTarget::kPipe,
                                        StderrTarget err_target = StderrTarget::kPipe);

#ifdef SONIVEX_CLI_PATH
/// sonivex-cli, which reads regular files in blocks. Where the whole-file
/// reference program is built, every run is repeated with it and must give
/// the same bytes.
inline ProgramOutput run_cli(const std::vector<std::string>& args,
                             StdoutTarget target = StdoutTarget::kPipe,
                             StderrTarget err_target = StderrTarget::kPipe) {
#ifdef SONIVEX_WHOLE_FILES_CLI_PATH
  return run_program_and_reference(SONIVEX_CLI_PATH, SONIVEX_WHOLE_FILES_CLI_PATH, args, target,
                                   err_target);
#else
  return run_program(SONIVEX_CLI_PATH, args, target, err_target);
#endif
}
#endif

}  // namespace sonivex::testing

#endif  // SONIVEX_TESTS_SUPPORT_RUN_PROGRAM_H_
