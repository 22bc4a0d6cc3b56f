// The error pattern file: the packet losses that a decoder behind a jitter
// buffer concealed, written so that a decoder without a jitter buffer can
// reproduce them. One 16-bit little-endian ITU-T G.192 frame synchronisation
// word per 20 ms sender frame, in timestamp order, no header: 0x6B21 for a
// frame whose packet was decoded, 0x6B20 for a lost frame.
#ifndef SONIVEX_LIB_TSM_ERROR_PATTERN_FILE_H_
#define SONIVEX_LIB_TSM_ERROR_PATTERN_FILE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "lib/src/tsm/jbm_trace.h"
#include "sonivex/status.h"

namespace sonivex {

inline constexpr uint16_t kG192GoodFrame = 0x6B21;
inline constexpr uint16_t kG192BadFrame = 0x6B20;

/// The pattern of validated JBM trace entries (timestamps unwrapped), as the
/// file's bytes. The pattern starts at the first decoded packet; timestamp
/// gaps between decoded packets are lost frames, and so is every entry
/// without a packet after the last decoded one. Timestamp steps that are not
/// whole 20 ms frames, and a trace without any decoded packet, are invariant
/// failures.
Result<std::string> error_pattern_bytes(const std::vector<JbmTraceEntry>& entries);

/// Writes the pattern of `entries` to `path`, block by block as it is
/// produced (memory independent of its length), into a temporary file that
/// replaces `path` once complete. Every failure leaves an existing file
/// unchanged and no temporary file: a pattern the trace does not give is an
/// invariant failure, checked before anything is created; a file that
/// cannot be written is a fatal failure.
Status write_error_pattern_file(const std::vector<JbmTraceEntry>& entries, const std::string& path);

}  // namespace sonivex

#endif  // SONIVEX_LIB_TSM_ERROR_PATTERN_FILE_H_
