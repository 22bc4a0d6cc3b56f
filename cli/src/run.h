// The run flow of sonivex-cli: parse, read, compare, print, exit status.
#ifndef SONIVEX_CLI_RUN_H_
#define SONIVEX_CLI_RUN_H_

#include "sonivex/compare.h"

namespace sonivex {

/// How a run compares the files: compare_files, or for the tests the
/// whole-file reference path.
using CompareFunction = Result<Comparison> (*)(const CompareOptions& options);

/// Runs the program and returns its exit status: 0 bit-exact or accepted,
/// 1 different or a reported error, 2 usage error. Fatal stops (101) end the
/// process from inside.
int run(int argc, char** argv);

/// run() comparing with `compare_function`.
int run_with(int argc, char** argv, CompareFunction compare_function);

}  // namespace sonivex

#endif  // SONIVEX_CLI_RUN_H_
