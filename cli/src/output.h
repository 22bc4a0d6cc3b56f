// Standard output of the program. Everything the program reports as its
// result goes through here, so that a write that fails (stdout closed, disk
// full) ends the run with a fatal stop instead of a silent success.
#ifndef SONIVEX_CLI_OUTPUT_H_
#define SONIVEX_CLI_OUTPUT_H_

#include <string_view>

namespace sonivex {

/// Keeps closed standard streams closed for writing: a closed descriptor 0, 1
/// or 2 is filled with a read-only /dev/null, so no file opened later (an
/// error pattern file, say) can take its number and receive the report, and
/// writes to it still fail. Output and error pass bytes unchanged on every
/// system ("\n" line ends, no text-mode translation).
void guard_standard_streams();

/// Appends to standard output; a failure is a fatal stop.
void write_stdout(std::string_view text);

/// Flushes standard output; a failure is a fatal stop.
void finish_stdout();

}  // namespace sonivex

#endif  // SONIVEX_CLI_OUTPUT_H_
