// Paths of the end-to-end fixtures, golden outputs, and the exact comparison
// of a run of sonivex-cli with what it has to print.
#ifndef SONIVEX_TESTS_E2E_E2E_FILES_H_
#define SONIVEX_TESTS_E2E_E2E_FILES_H_

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "support/run_program.h"
#include "support/temp_dir.h"

namespace sonivex::testing {

/// A WAV file of tests/fixtures/e2e (made by make_fixtures.sh there).
inline std::string e2e_wav(std::string_view name) {
  return std::string(SONIVEX_FIXTURES_DIR "/e2e/") + std::string(name);
}

/// A JBM or TSM trace of tests/fixtures/traces.
inline std::string trace_file(std::string_view name) {
  return std::string(SONIVEX_FIXTURES_DIR "/traces/") + std::string(name);
}

/// A file of the examples folder that the README runs the tool on.
inline std::string example_wav(std::string_view name) {
  return std::string(SONIVEX_EXAMPLES_DIR "/") + std::string(name);
}

/// The committed output of tests/fixtures/e2e/golden/<name>. A missing file
/// fails the test instead of comparing with an empty text.
inline std::string golden(std::string_view name) {
  const std::string path = std::string(SONIVEX_FIXTURES_DIR "/e2e/golden/") + std::string(name);
  if (!std::filesystem::exists(path)) ADD_FAILURE() << "missing golden file " << path;
  return read_file(path);
}

/// What a run has to write on each stream, and its exit status.
struct Expected {
  std::string out;
  std::string err;
  int status;
};

inline void expect_output(const ProgramOutput& actual, const Expected& expected) {
  EXPECT_EQ(actual.out, expected.out);
  EXPECT_EQ(actual.err, expected.err);
  EXPECT_EQ(actual.status, expected.status);
}

/// The command line as a test trace: which of the table's runs failed.
inline std::string command_line(const std::vector<std::string>& args) {
  std::string text = "sonivex-cli";
  for (const std::string& arg : args) text += " " + arg;
  return text;
}

}  // namespace sonivex::testing

#endif  // SONIVEX_TESTS_E2E_E2E_FILES_H_
