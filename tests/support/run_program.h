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

ProgramOutput run_program(const std::string& program, const std::vector<std::string>& args);

#ifdef SONIVEX_CLI_PATH
inline ProgramOutput run_cli(const std::vector<std::string>& args) {
  return run_program(SONIVEX_CLI_PATH, args);
}
#endif

}  // namespace sonivex::testing

#endif  // SONIVEX_TESTS_SUPPORT_RUN_PROGRAM_H_
