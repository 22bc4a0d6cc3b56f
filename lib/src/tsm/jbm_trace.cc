#include "lib/src/tsm/jbm_trace.h"

#include <cmath>
#include <optional>

#include "lib/src/check.h"
#include "lib/src/checked_math.h"
#include "lib/src/tsm/trace_text.h"
#include "sonivex_support/number_format.h"

namespace sonivex {
namespace {

constexpr std::string_view kFileKind = "JBM trace file";

// RTP timestamps are 32-bit: a step back by more than half their range is a
// wrap, not a reordering.
constexpr int64_t kRtpHalfRange = int64_t{1} << 31;
constexpr int64_t kRtpRange = int64_t{1} << 32;

std::string message_at(uint64_t line, std::string_view text) {
  return TraceLocation{kFileKind, line}.message_prefix() + std::string(text);
}

Result<JbmTraceEntry> parse_row(const TraceLine& line, std::vector<std::string_view>& cells) {
  // Cells after the sixth are not read.
  const size_t count = split_cells(line.text, cells, 6);
  SONIVEX_RETURN_IF_ERROR(check(count >= 5, "assertion failed: cells.len() >= 5"));
  const TraceLocation location{kFileKind, line.number};
  JbmTraceEntry entry;
  entry.line = line.number;
  SONIVEX_ASSIGN_OR_RETURN(entry.column1, integer_cell<int32_t>(cells[0], location));
  SONIVEX_ASSIGN_OR_RETURN(entry.rtpTs, integer_cell<int64_t>(cells[1], location));
  SONIVEX_ASSIGN_OR_RETURN(entry.rcvTime, integer_cell<int32_t>(cells[2], location));
  SONIVEX_ASSIGN_OR_RETURN(entry.playTime, float_cell(cells[3], location));
  SONIVEX_ASSIGN_OR_RETURN(const int32_t column5, integer_cell<int32_t>(cells[4], location));
  entry.column5 = column5 != 0;
  if (cells.size() > 5) {
    SONIVEX_ASSIGN_OR_RETURN(entry.column6, integer_cell<int32_t>(cells[5], location));
  }
  return entry;
}

Status fault_at(uint64_t line, std::string_view text) {
  return Status::fatal(message_at(line, text));
}

// Keeps the validation state across entries: the previous playTime and the
// previous unwrapped timestamp, and the offset added for wraps so far.
class EntryValidator {
 public:
  Status validate(JbmTraceEntry& entry) {
    const uint64_t line = entry.line;
    if (entry.playTime < 0) return fault_at(line, "playTime < 0");
    // Positions are computed from playTime; NaN would pass every comparison
    // below and infinity would make the played length meaningless.
    if (!std::isfinite(entry.playTime)) return fault_at(line, "playTime is not a finite number");
    if (previous_play_time_ >= entry.playTime) {
      return fault_at(line, "playTime not strictly increasing");
    }
    if (entry.rcvTime >= 0 && static_cast<double>(entry.rcvTime) > entry.playTime) {
      return fault_at(line, "playTime(" + format_shortest(entry.playTime) + ") < rcvTime(" +
                                std::to_string(entry.rcvTime) + ")");
    }
    if (entry.rtpTs >= 0) {
      SONIVEX_ASSIGN_OR_RETURN(entry.rtpTs, unwrap(entry.rtpTs, line));
      previous_rtp_ts_ = entry.rtpTs;
    } else if (entry.rtpTs != kNoRtpTs) {
      return fault_at(line, "unexpected rtpTs: " + std::to_string(entry.rtpTs));
    }
    previous_play_time_ = entry.playTime;
    return Status();
  }

 private:
  Result<int64_t> unwrap(int64_t rtp_ts, uint64_t line) {
    SONIVEX_ASSIGN_OR_RETURN(int64_t unwrapped, with_offset(rtp_ts, line));
    if (unwrapped == previous_rtp_ts_) return fault_at(line, "duplicated rtpTs found");
    if (unwrapped < previous_rtp_ts_) {
      if (previous_rtp_ts_ - unwrapped <= kRtpHalfRange) {
        return fault_at(line, "rtpTs not strictly increasing");
      }
      if (!add_fits(wrap_offset_, kRtpRange, wrap_offset_)) return too_large(rtp_ts, line);
      SONIVEX_ASSIGN_OR_RETURN(unwrapped, with_offset(rtp_ts, line));
    }
    return unwrapped;
  }

  // Timestamps close to the signed 64-bit limit cannot take a wrap offset;
  // they stop the run instead of turning negative.
  Result<int64_t> with_offset(int64_t rtp_ts, uint64_t line) const {
    int64_t unwrapped = 0;
    if (!add_fits(rtp_ts, wrap_offset_, unwrapped)) return too_large(rtp_ts, line);
    return unwrapped;
  }

  // Stores a + b in `sum` and tells whether it fits in 64 bits.
  static bool add_fits(int64_t a, int64_t b, int64_t& sum) {
    return sonivex::add_fits(a, b, sum);
  }

  static Status too_large(int64_t rtp_ts, uint64_t line) {
    return fault_at(line, "rtpTs " + std::to_string(rtp_ts) + " is too large");
  }

  double previous_play_time_ = -1.0;
  int64_t previous_rtp_ts_ = -1;
  int64_t wrap_offset_ = 0;
};

// The sample positions of the conversion, for one side's sample rate.
class JbmPositions {
 public:
  static Result<JbmPositions> create(uint32_t sample_rate, uint32_t frame_ms) {
    // A rate of 0 has no sample positions and no durations.
    if (sample_rate == 0) return Status::fatal("JBM trace cannot be used with a sample rate of 0");
    // The frame length is an unsigned 32-bit product; instead of wrapping,
    // a product beyond 32 bits stops the run.
    const uint64_t product = uint64_t{frame_ms} * sample_rate;
    if (product > UINT32_MAX) {
      return Status::fatal("frame size of " + std::to_string(frame_ms) + " ms at " +
                           std::to_string(sample_rate) + " Hz is too large");
    }
    return JbmPositions(sample_rate, product / 1000);
  }

  uint64_t frame_len() const { return frame_len_; }

  // The pre-TSM position of a decoded packet: rtpTs × sr / 1000, in 128 bits
  // so that the product cannot wrap; a position beyond 64 bits stops the run.
  Result<uint64_t> in(const JbmTraceEntry& entry) const {
    // A negative timestamp is as far out of range as a huge one.
    const std::optional<uint64_t> position =
        entry.rtpTs < 0 ? std::nullopt
                        : multiply_divide_fits(static_cast<uint64_t>(entry.rtpTs), sample_rate_, 1000);
    if (!position) {
      return fault_at(entry.line, "rtpTs " + std::to_string(entry.rtpTs) + " is too large");
    }
    return *position;
  }

  // The post-TSM position of a played frame: playTime × sr / 1000 truncated
  // toward zero, saturating at 0 and at the largest 64-bit value.
  uint64_t out(const JbmTraceEntry& entry) const {
    const double position = entry.playTime * static_cast<double>(sample_rate_) / 1000.0;
    if (!(position > 0)) return 0;
    if (position >= 18446744073709551616.0) return UINT64_MAX;
    return static_cast<uint64_t>(position);
  }

 private:
  JbmPositions(uint32_t sample_rate, uint64_t frame_len)
      : sample_rate_(sample_rate), frame_len_(frame_len) {}

  uint32_t sample_rate_;
  uint64_t frame_len_ = 0;
};

// Sums and products of sample positions that do not fit in 64 bits stop the
// run instead of wrapping around.
constexpr const char* kTooLong = "JBM trace is too long: sample positions do not fit in 64 bits";

Result<uint64_t> checked_add(uint64_t a, uint64_t b) {
  uint64_t sum = 0;
  if (!add_fits(a, b, sum)) return Status::fatal(kTooLong);
  return sum;
}

Result<uint64_t> checked_mul(uint64_t a, uint64_t b) {
  uint64_t product = 0;
  if (!multiply_fits(a, b, product)) return Status::fatal(kTooLong);
  return product;
}

}  // namespace

Result<std::vector<JbmTraceEntry>> parse_jbm_trace(std::string_view text) {
  // All rows are parsed before any is validated, so a malformed late row is
  // reported even when an earlier row would fail validation.
  std::vector<JbmTraceEntry> entries;
  std::vector<std::string_view> cells;
  TraceLineReader lines(text);
  while (const std::optional<TraceLine> line = lines.next_data_line()) {
    SONIVEX_ASSIGN_OR_RETURN(JbmTraceEntry entry, parse_row(*line, cells));
    entries.push_back(entry);
  }
  if (entries.size() < 2) {
    return Status::fatal("JBM trace file is not valid, contains too few entries");
  }
  EntryValidator validator;
  for (JbmTraceEntry& entry : entries) SONIVEX_RETURN_IF_ERROR(validator.validate(entry));
  return entries;
}

Result<std::vector<JbmTraceEntry>> read_jbm_trace(const std::string& path,
                                  const std::function<void(std::string_view)>& on_text) {
  SONIVEX_ASSIGN_OR_RETURN(const std::string text, read_trace_file(path, kFileKind));
  if (on_text) on_text(text);
  return parse_jbm_trace(text);
}

std::string JbmLengthError::text() const {
  return "JBM trace has invalid length. Expected: " + format_duration(expected) +
         ", actual: " + format_duration(actual);
}

Result<std::variant<TsmMapping, JbmLengthError>> jbm_trace_to_mapping(
    const std::vector<JbmTraceEntry>& entries, uint32_t sample_rate, uint32_t frame_ms,
    uint64_t total) {
  SONIVEX_ASSIGN_OR_RETURN(const JbmPositions positions,
                           JbmPositions::create(sample_rate, frame_ms));
  std::vector<TsmFrame> frames;
  frames.reserve(entries.size() + 1);
  uint64_t pending = 0;  // entries without a packet since the last frame end
  for (size_t i = 1; i < entries.size(); ++i) {
    const JbmTraceEntry& prev = entries[i - 1];
    const JbmTraceEntry& cur = entries[i];
    if (prev.is_valid_timed()) {
      SONIVEX_ASSIGN_OR_RETURN(const uint64_t in_begin, positions.in(prev));
      // A frame whose successor had no packet consumed one frame length.
      SONIVEX_ASSIGN_OR_RETURN(const uint64_t in_end,
                               cur.is_valid_timed() ? positions.in(cur)
                                                    : checked_add(in_begin, positions.frame_len()));
      frames.push_back({in_begin, in_end, positions.out(prev), positions.out(cur)});
      pending = 0;
      continue;
    }
    ++pending;
    if (cur.is_valid_timed()) {
      const TsmFrame last = frames.empty() ? TsmFrame{} : frames.back();
      SONIVEX_ASSIGN_OR_RETURN(const uint64_t in_end, positions.in(cur));
      frames.push_back({last.in_end, in_end, last.out_end, positions.out(cur)});
      pending = 0;
    }
  }
  // Without any decoded packet there is no frame; the mapping refuses that.
  if (frames.empty()) {
    SONIVEX_ASSIGN_OR_RETURN(TsmMapping refused, TsmMapping::create(std::move(frames)));
    return std::variant<TsmMapping, JbmLengthError>(std::move(refused));
  }

  // The tail: every entry from the one at which the last frame ends to the
  // end of the trace played one frame length.
  const TsmFrame last = frames.back();
  SONIVEX_ASSIGN_OR_RETURN(const uint64_t tail_len, checked_mul(pending + 1, positions.frame_len()));
  bool fits = total >= last.out_end;
  if (fits) {
    const float ratio = static_cast<float>(total - last.out_end) / static_cast<float>(tail_len);
    fits = !(ratio < 0.5f) && !(ratio > 1.5f);  // 0/0 is NaN and passes
  }
  if (!fits) {
    SONIVEX_ASSIGN_OR_RETURN(const uint64_t played_end, checked_add(last.out_end, tail_len));
    return std::variant<TsmMapping, JbmLengthError>(
        JbmLengthError{*samples_to_duration(played_end, sample_rate),
                       *samples_to_duration(total, sample_rate)});
  }
  SONIVEX_ASSIGN_OR_RETURN(const uint64_t in_end, checked_add(last.in_end, tail_len));
  frames.push_back({last.in_end, in_end, last.out_end, total});

  SONIVEX_RETURN_IF_ERROR(verify_tsm_frames(frames));
  SONIVEX_ASSIGN_OR_RETURN(TsmMapping mapping, TsmMapping::create(std::move(frames)));
  return std::variant<TsmMapping, JbmLengthError>(std::move(mapping));
}

}  // namespace sonivex
