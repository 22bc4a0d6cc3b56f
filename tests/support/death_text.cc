/*
 * Builds an anchored regex matching exactly the given text plus one newline, escaping every
 * metacharacter.
 */
#include "support/death_text.h"

namespace sonivex::testing {

std::string exact_stderr(std::string_view text) {
  std::string pattern = "^";
  for (char c : text) {
    if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) pattern += '\\';
    pattern += c;
  }
  pattern += "\n$";
  return pattern;
}

}  // namespace sonivex::testing
