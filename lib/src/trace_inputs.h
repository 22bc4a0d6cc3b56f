// The trace step of a comparison: turns the trace options into at most one
// time-scale mapping per side, writing the error pattern file on the way.
#ifndef SONIVEX_LIB_TRACE_INPUTS_H_
#define SONIVEX_LIB_TRACE_INPUTS_H_

#include <cstdint>

#include "lib/src/tsm/mapping.h"
#include "sonivex/compare.h"
#include "sonivex/status.h"

namespace sonivex {

struct TraceMappings {
  SharedTsmMapping ref;
  SharedTsmMapping cut;
};

/// A side's WAV file as the trace step sees it.
struct TracedWav {
  uint32_t sample_rate = 0;
  uint64_t len = 0;  // samples per channel
};

/// Reference JBM trace first (a length error there means the cut trace is
/// never opened), then the cut JBM trace (its error pattern file written
/// before conversion), else the TSM trace. A trace that does not fit its WAV
/// length is a reported error "ref trace - ..." or "cut trace - ...";
/// unreadable or malformed traces are fatal failures.
Result<TraceMappings> obtain_mappings(const CompareOptions& options, const TracedWav& ref,
                                      const TracedWav& cut);

}  // namespace sonivex

#endif  // SONIVEX_LIB_TRACE_INPUTS_H_
