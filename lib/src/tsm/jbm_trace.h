// The trace a decoder in VoIP mode writes behind its jitter buffer (JBM,
// jitter buffer management): one ";"-separated line per played output frame
// with the RTP timestamp of the packet decoded for it, when that packet was
// received and when the frame was played, all in milliseconds; "#" lines are
// comments. Read, validated, and turned into the mapping between the
// sender's timeline (pre-TSM) and the played signal (post-TSM).
#ifndef SONIVEX_LIB_TSM_JBM_TRACE_H_
#define SONIVEX_LIB_TSM_JBM_TRACE_H_

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "lib/src/tsm/mapping.h"
#include "lib/src/utils.h"

namespace sonivex {

/// rtpTs of a frame for which no packet was decoded (concealed or silence).
inline constexpr int64_t kNoRtpTs = -1;

/// One data row of a JBM trace. The field names are the trace's column names.
struct JbmTraceEntry {
  uint64_t line = 0;     // line number in the file, from 1
  int32_t column1 = 0;   // kept as read, not used
  int64_t rtpTs = kNoRtpTs;  // ms; after validation unwrapped past 2^32
  int32_t rcvTime = -1;  // ms; negative when no packet was received
  double playTime = 0;   // ms
  bool column5 = false;  // a flag, kept as read, not used
  int32_t column6 = 0;   // 0 when the row has five cells; not used

  bool is_valid_timed() const { return rtpTs != kNoRtpTs; }
};

/// Reads, parses and validates a JBM trace file: at least two entries,
/// playTime non-negative, finite and strictly increasing, not before rcvTime,
/// rtpTs strictly increasing or -1, with wraps of the 32-bit RTP timestamp
/// unwrapped. Every failure is a fatal failure, e.g. "Error in JBM trace file
/// at line 7: playTime not strictly increasing".
/// `on_text`, when given, is told the file's whole text once it is read
/// (e.g. for a digest of what was compared).
Result<std::vector<JbmTraceEntry>> read_jbm_trace(const std::string& path,
                                  const std::function<void(std::string_view)>& on_text = {});

/// read_jbm_trace on the text of a trace file (already read and valid UTF-8).
Result<std::vector<JbmTraceEntry>> parse_jbm_trace(std::string_view text);

/// The trace does not fit the WAV file it belongs to: the played length that
/// its tail allows differs too much from the WAV length.
struct JbmLengthError {
  Duration expected;  // the played length the trace expects
  Duration actual;    // the WAV length

  /// "JBM trace has invalid length. Expected: 60ms, actual: 49.979ms".
  std::string text() const;
};

/// Converts validated entries into the mapping of a WAV file with
/// `sample_rate`, `total` samples per channel, and frames of `frame_ms`
/// milliseconds. Consecutive decoded packets span one frame each; a run of
/// frames without a packet is merged into the frame that ends at the next
/// decoded packet; the tail after the last entry is one frame length per
/// remaining entry and must match the WAV length within a ratio of 0.5 to
/// 1.5, else JbmLengthError. Positions beyond 64 bits and a sample rate of 0
/// are fatal failures, inconsistent frames invariant failures.
Result<std::variant<TsmMapping, JbmLengthError>> jbm_trace_to_mapping(
    const std::vector<JbmTraceEntry>& entries, uint32_t sample_rate, uint32_t frame_ms,
    uint64_t total);

}  // namespace sonivex

#endif  // SONIVEX_LIB_TSM_JBM_TRACE_H_
