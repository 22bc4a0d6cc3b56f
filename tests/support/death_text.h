// Death tests match standard error with a regular expression; these helpers
// turn an exact text into one.
#ifndef SONIVEX_TESTS_SUPPORT_DEATH_TEXT_H_
#define SONIVEX_TESTS_SUPPORT_DEATH_TEXT_H_

#include <string>
#include <string_view>

namespace sonivex::testing {

/// A regular expression that matches exactly `text` plus the newline that a
/// fatal stop writes after its message, e.g. for EXPECT_EXIT.
std::string exact_stderr(std::string_view text);

}  // namespace sonivex::testing

#endif  // SONIVEX_TESTS_SUPPORT_DEATH_TEXT_H_
