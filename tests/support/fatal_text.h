// Death tests match standard error with a POSIX extended regex; texts of
// failed conditions are full of parentheses and dots. This turns one exact
// fatal message into the regex that matches it and nothing else.
#ifndef SONIVEX_TESTS_SUPPORT_FATAL_TEXT_H_
#define SONIVEX_TESTS_SUPPORT_FATAL_TEXT_H_

#include <string>
#include <string_view>

namespace sonivex::testing {

/// "^" + `message` with every regex metacharacter escaped + "\n$".
inline std::string exact_fatal_text(std::string_view message) {
  std::string regex = "^";
  for (char c : message) {
    if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) regex += '\\';
    regex += c;
  }
  regex += "\n$";
  return regex;
}

}  // namespace sonivex::testing

#endif  // SONIVEX_TESTS_SUPPORT_FATAL_TEXT_H_
