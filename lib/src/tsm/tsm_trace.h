// The trace of a time-scale modification tool (the pcmdsp apa playout
// algorithm): one ";"-separated line per processed frame with the number of
// samples it consumed and the number it produced; "#" lines are comments.
#ifndef SONIVEX_LIB_TSM_TSM_TRACE_H_
#define SONIVEX_LIB_TSM_TSM_TRACE_H_

#include <functional>
#include <string>
#include <string_view>

#include "lib/src/tsm/mapping.h"

namespace sonivex {

/// Reads a TSM trace file and builds its mapping: frame i consumes column 1
/// and produces column 2 samples, frames placed one after the other from
/// (0, 0). A file that cannot be read or is malformed is a fatal failure; a
/// mapping that breaks its invariants (a frame producing nothing), an
/// invariant failure.
/// `on_text`, when given, is told the file's whole text once it is read
/// (e.g. for a digest of what was compared).
Result<TsmMapping> read_tsm_trace(const std::string& path,
                                  const std::function<void(std::string_view)>& on_text = {});

/// read_tsm_trace on the text of a trace file (already read and valid UTF-8).
Result<TsmMapping> parse_tsm_trace(std::string_view text);

}  // namespace sonivex

#endif  // SONIVEX_LIB_TSM_TSM_TRACE_H_
