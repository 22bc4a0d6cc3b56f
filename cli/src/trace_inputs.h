// The trace step of a run: turns the trace options into at most one
// time-scale mapping per side, writing the error pattern file on the way.
#ifndef SONIVEX_CLI_TRACE_INPUTS_H_
#define SONIVEX_CLI_TRACE_INPUTS_H_

#include "cli/src/cli_options.h"
#include "lib/src/result.h"
#include "lib/src/tsm/mapping.h"
#include "lib/src/wav.h"

namespace sonivex {

struct TraceMappings {
  SharedTsmMapping ref;
  SharedTsmMapping cut;
};

/// Reference JBM trace first (a length error there means the cut trace is
/// never opened), then the cut JBM trace (its error pattern file written
/// before conversion), else the TSM trace. A trace that does not fit its WAV
/// length is an error "ref trace - ..." or "cut trace - ..."; unreadable or
/// malformed traces are fatal stops.
Result<TraceMappings> obtain_mappings(const CliOptions& options, const WavData& ref,
                                      const WavData& cut);

}  // namespace sonivex

#endif  // SONIVEX_CLI_TRACE_INPUTS_H_
