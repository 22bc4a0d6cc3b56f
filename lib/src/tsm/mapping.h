// The frame-by-frame correspondence between the unscaled (pre-TSM) timeline
// of a signal and its played (post-TSM) timeline, as a decoder behind a jitter
// buffer or a time-scale modification tool produced it.
#ifndef SONIVEX_LIB_TSM_MAPPING_H_
#define SONIVEX_LIB_TSM_MAPPING_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "sonivex/comparison_detail.h"
#include "sonivex/sample_range.h"
#include "sonivex/status.h"

namespace sonivex {

/// One frame: [in_begin, in_end) of the unscaled signal was played as
/// [out_begin, out_end). Sample indices of one channel.
struct TsmFrame {
  uint64_t in_begin = 0;
  uint64_t in_end = 0;
  uint64_t out_begin = 0;
  uint64_t out_end = 0;

  bool is_time_scaled() const { return out_end - out_begin != in_end - in_begin; }
  bool operator==(const TsmFrame&) const = default;
};

/// Inclusive range of post-TSM sample indices.
struct PostTsmRange {
  uint64_t min = 0;
  uint64_t max = 0;
  bool operator==(const PostTsmRange&) const = default;
};

/// Immutable list of frames tiling [0, len_pre_tsm) and [0, len_post_tsm).
class TsmMapping {
 public:
  /// Verifies the invariants (non-empty, starts at (0, 0), every frame with
  /// in_begin <= in_end and out_begin < out_end, neighbours touching on both
  /// sides); a violation is an invariant failure with the condition's text.
  static Result<TsmMapping> create(std::vector<TsmFrame> frames);

  const std::vector<TsmFrame>& frames() const { return frames_; }
  uint64_t len_pre_tsm() const { return frames_.back().in_end; }
  uint64_t len_post_tsm() const { return frames_.back().out_end; }

  /// The played samples that unscaled sample `x` maps to; nothing when x lies
  /// at or beyond len_pre_tsm. Stretched frames map forward by the number of
  /// added samples, compressed frames backward by the number removed.
  std::optional<PostTsmRange> pre_to_post_tsm(uint64_t x) const;

  /// Post-TSM image of the non-empty pre-TSM range [range.start, range.end);
  /// nothing when the range is empty or reaches beyond len_pre_tsm.
  std::optional<SampleRange> range_image(SampleRange range) const;

  /// True when no frame is time-scaled.
  bool is_unscaled() const;

  /// True when some time-scaled frame overlaps the post-TSM range [a, b).
  bool overlaps_scaled(SampleRange post_range) const;

  bool operator==(const TsmMapping& other) const { return frames_ == other.frames_; }

 private:
  explicit TsmMapping(std::vector<TsmFrame> frames) : frames_(std::move(frames)) {}

  std::vector<TsmFrame> frames_;
};

// SharedTsmMapping (sonivex/comparison_detail.h) is shared by the comparison
// and every channel of its side.

/// The per-frame checks of a mapping's construction (in_begin <= in_end,
/// out_begin < out_end, contiguity with the next frame), without the start
/// checks; the JBM reader runs them before building a mapping.
Status verify_tsm_frames(const std::vector<TsmFrame>& frames);

}  // namespace sonivex

#endif  // SONIVEX_LIB_TSM_MAPPING_H_
