// The texts the command line answers with: version line, help screen and the
// frame around usage errors.
#ifndef SONIVEX_CLI_USAGE_H_
#define SONIVEX_CLI_USAGE_H_

#include <string>
#include <string_view>

#include "sonivex/version.h"

namespace sonivex {


/// "sonivex-cli 0.4.0+ivas\n".
std::string version_text();

/// The help screen: version line, about text, USAGE, ARGS, FLAGS, OPTIONS.
/// Ends with a newline.
std::string help_text();

/// "error: " + message, a blank line, the USAGE section, a blank line and
/// "For more information try --help", ending with a newline.
std::string usage_error_text(std::string_view message);

}  // namespace sonivex

#endif  // SONIVEX_CLI_USAGE_H_
