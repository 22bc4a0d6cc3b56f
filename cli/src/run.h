// The run flow of sonivex-cli: parse, read, compare, print, exit status.
#ifndef SONIVEX_CLI_RUN_H_
#define SONIVEX_CLI_RUN_H_

namespace sonivex {

/// Runs the program and returns its exit status: 0 bit-exact or accepted,
/// 1 different or a reported error, 2 usage error. Fatal stops (101) end the
/// process from inside.
int run(int argc, char** argv);

}  // namespace sonivex

#endif  // SONIVEX_CLI_RUN_H_
