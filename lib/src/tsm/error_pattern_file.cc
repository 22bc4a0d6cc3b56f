#include "lib/src/tsm/error_pattern_file.h"

#include <algorithm>

#include "lib/src/check.h"
#include "sonivex_support/number_format.h"
#include "sonivex_support/replace_file.h"

namespace sonivex {
namespace {

// Sender frames are 20 ms of RTP timestamp apart, whatever frame size the
// comparison uses.
constexpr int64_t kSenderFrameMs = 20;

// 2^28 words are 512 MiB, about 62 days of 20 ms frames. A timestamp jump
// that asks for more is a broken trace, not a recording; it stops the run
// before the memory for it is taken.
constexpr uint64_t kMaxWords = uint64_t{1} << 28;

// The pattern stands for the sender frames of the played stretch: a trace
// whose timestamps span far more frames than its playout lasted has a broken
// timestamp, and its pattern would be mostly invented losses. Allowed: four
// times the frames of the played time plus a minute of frames.
constexpr uint64_t kMaxFramesPerPlayedFrame = 4;
constexpr uint64_t kPatternSlackFrames = 3000;

Status check_pattern_fits_playout(uint64_t word_count, const std::vector<JbmTraceEntry>& entries) {
  // playTime is validated: finite, non-negative and increasing.
  const double played_ms = entries.back().playTime - entries.front().playTime;
  const double played_frames = played_ms / static_cast<double>(kSenderFrameMs) + 1.0;
  const double limit = played_frames * static_cast<double>(kMaxFramesPerPlayedFrame) +
                       static_cast<double>(kPatternSlackFrames);
  if (static_cast<double>(word_count) <= limit) return Status();
  return Status::fatal("JBM trace spans " + std::to_string(word_count) +
                       " frames of RTP time but plays only " + format_shortest(played_ms) +
                       " ms; cannot write error pattern file");
}

// Number of lost frames before each decoded packet, and after the last one.
struct FramePattern {
  std::vector<uint64_t> lost_before_packet;
  uint64_t lost_at_end = 0;
  uint64_t word_count = 0;
};

Result<FramePattern> frame_pattern(const std::vector<JbmTraceEntry>& entries) {
  FramePattern pattern;
  const JbmTraceEntry* previous = nullptr;  // last decoded packet
  for (const JbmTraceEntry& entry : entries) {
    if (!entry.is_valid_timed()) continue;
    // Unwrapped timestamps are non-negative, so the step cannot overflow.
    const int64_t diff = previous ? (entry.rtpTs - previous->rtpTs) - kSenderFrameMs : 0;
    SONIVEX_RETURN_IF_ERROR(check(diff >= 0, "assertion failed: diff >= 0"));
    SONIVEX_RETURN_IF_ERROR(check_eq(diff % kSenderFrameMs, int64_t{0}));
    const uint64_t lost = static_cast<uint64_t>(diff / kSenderFrameMs);
    pattern.lost_before_packet.push_back(lost);
    // Checked against the limit after every packet, and lost < 2^59: no overflow.
    pattern.word_count += lost + 1;
    SONIVEX_RETURN_IF_ERROR(check(pattern.word_count <= kMaxWords,
                                  "JBM trace spans too many frames for an error pattern file"));
    previous = &entry;
  }
  SONIVEX_RETURN_IF_ERROR(
      check(previous != nullptr,
            "JBM trace has no entry with an RTP timestamp; cannot write error pattern file"));
  for (auto it = entries.rbegin(); it != entries.rend() && !it->is_valid_timed(); ++it) {
    ++pattern.lost_at_end;
  }
  pattern.word_count += pattern.lost_at_end;
  SONIVEX_RETURN_IF_ERROR(check(pattern.word_count <= kMaxWords,
                                "JBM trace spans too many frames for an error pattern file"));
  SONIVEX_RETURN_IF_ERROR(check_pattern_fits_playout(pattern.word_count, entries));
  return pattern;
}

void append_words(std::string& bytes, uint16_t word, uint64_t count) {
  // G.192 words are stored little-endian.
  for (uint64_t i = 0; i < count; ++i) {
    bytes += static_cast<char>(word & 0xFF);
    bytes += static_cast<char>(word >> 8);
  }
}

// Hands the pattern's bytes to `sink` in blocks of at most kBlockBytes, in
// order, so that a long pattern never is in memory whole. Ends early when
// the sink returns false (a failed write).
constexpr size_t kBlockBytes = 64 * 1024;

template <typename Sink>
void produce_pattern(const FramePattern& pattern, Sink&& sink) {
  std::string block;
  block.reserve(kBlockBytes);
  bool going = true;
  const auto words = [&](uint16_t word, uint64_t count) {
    while (going && count > 0) {
      const uint64_t n = std::min<uint64_t>(count, (kBlockBytes - block.size()) / 2);
      append_words(block, word, n);
      count -= n;
      if (block.size() + 2 > kBlockBytes) {
        going = sink(block);
        block.clear();
      }
    }
  };
  for (uint64_t lost : pattern.lost_before_packet) {
    words(kG192BadFrame, lost);
    words(kG192GoodFrame, 1);
  }
  words(kG192BadFrame, pattern.lost_at_end);
  if (going && !block.empty()) sink(block);
}

}  // namespace

Result<std::string> error_pattern_bytes(const std::vector<JbmTraceEntry>& entries) {
  SONIVEX_ASSIGN_OR_RETURN(const FramePattern pattern, frame_pattern(entries));
  std::string bytes;
  bytes.reserve(pattern.word_count * 2);
  produce_pattern(pattern, [&bytes](const std::string& block) {
    bytes += block;
    return true;
  });
  return bytes;
}

Status write_error_pattern_file(const std::vector<JbmTraceEntry>& entries,
                                const std::string& path) {
  SONIVEX_ASSIGN_OR_RETURN(const FramePattern pattern, frame_pattern(entries));
  ReplacementFile file("error pattern file", path);
  Status status = file.begin();
  if (status.ok()) {
    produce_pattern(pattern, [&](const std::string& block) {
      status = file.write(block);
      return status.ok();
    });
  }
  if (status.ok()) status = file.commit();
  return status;
}

}  // namespace sonivex
