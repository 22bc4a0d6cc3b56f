// The files a run writes (--plot, --json, --cut-jbm-trace-epf) must be none
// of the files it reads, and not one another: a slip of the command line
// would otherwise replace a WAV file or a trace with a report. Looked up in
// the file system (the same file under another name or through a link is
// the same file), so it is checked apart from the parsing of the arguments.
#ifndef SONIVEX_CLI_OUTPUT_PATHS_H_
#define SONIVEX_CLI_OUTPUT_PATHS_H_

#include <optional>

#include "cli_options.h"

namespace sonivex {

/// The usage error of the first output, in the order --plot, --json,
/// --cut-jbm-trace-epf, that names an input file (the two WAV files, any
/// trace) or an output before it; nothing when every output is a file of
/// its own. Two names are one file when both exist as the same regular
/// file (device and inode), or when either does not exist yet and both
/// resolve to the same absolute path. Existing files that are not regular
/// (a terminal, /dev/null, a pipe) are never replaced and never conflict.
std::optional<UsageError> find_output_overwriting_a_file(const CliOptions& options);

}  // namespace sonivex

#endif  // SONIVEX_CLI_OUTPUT_PATHS_H_
