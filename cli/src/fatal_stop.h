// The fatal stop: how the program ends on a fatal or invariant failure.
// Standard output is flushed (output already written stays), the message
// goes to standard error, and the process exits with status 101. Only the
// program ends the process; the library returns statuses.
#ifndef SONIVEX_CLI_FATAL_STOP_H_
#define SONIVEX_CLI_FATAL_STOP_H_

#include <functional>
#include <string_view>

#include "sonivex/status.h"

namespace sonivex {

inline constexpr int kFatalExitStatus = 101;

/// Flushes stdout, writes `message` and a newline to stderr, exits 101.
[[noreturn]] void fatal_stop(std::string_view message);

/// Called by the fatal stop with its message before anything is written: the
/// run uses it to leave a JSON document that says how it ended. The hook is
/// cleared before it is called, so a stop inside it ends the run plainly.
/// An empty hook removes it.
void set_fatal_stop_hook(std::function<void(std::string_view)> hook);

/// Stops with `text` unless `condition` holds: the program's own invariants.
inline void stop_unless(bool condition, std::string_view text) {
  if (!condition) fatal_stop(text);
}

}  // namespace sonivex

#endif  // SONIVEX_CLI_FATAL_STOP_H_
