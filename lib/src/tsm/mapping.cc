#include "lib/src/tsm/mapping.h"

#include <algorithm>

#include "lib/src/check.h"

namespace sonivex {

Status verify_tsm_frames(const std::vector<TsmFrame>& frames) {
  for (size_t i = 0; i < frames.size(); ++i) {
    const TsmFrame& frame = frames[i];
    SONIVEX_RETURN_IF_ERROR(
        check(frame.in_begin <= frame.in_end, "assertion failed: frame.in_begin <= frame.in_end"));
    SONIVEX_RETURN_IF_ERROR(
        check(frame.out_begin < frame.out_end, "assertion failed: frame.out_begin < frame.out_end"));
    if (i + 1 < frames.size()) {
      const TsmFrame& next = frames[i + 1];
      SONIVEX_RETURN_IF_ERROR(check_eq(frame.in_end, next.in_begin));
      SONIVEX_RETURN_IF_ERROR(check_eq(frame.out_end, next.out_begin));
    }
  }
  return Status();
}

Result<TsmMapping> TsmMapping::create(std::vector<TsmFrame> frames) {
  SONIVEX_RETURN_IF_ERROR(check(!frames.empty(), "At least one frame must be present"));
  SONIVEX_RETURN_IF_ERROR(
      check_eq(frames.front().in_begin, uint64_t{0}, "TSM mapping must start at sample 0"));
  SONIVEX_RETURN_IF_ERROR(
      check_eq(frames.front().out_begin, uint64_t{0}, "TSM mapping must start at sample 0"));
  SONIVEX_RETURN_IF_ERROR(verify_tsm_frames(frames));
  return TsmMapping(std::move(frames));
}

std::optional<PostTsmRange> TsmMapping::pre_to_post_tsm(uint64_t x) const {
  // The last frame whose in_begin <= x; among frames sharing that in_begin
  // (empty-input frames and the frame after them) the last one, which is the
  // one that consumes input.
  auto after = std::upper_bound(frames_.begin(), frames_.end(), x,
                                [](uint64_t v, const TsmFrame& f) { return v < f.in_begin; });
  if (after == frames_.begin()) return std::nullopt;
  const TsmFrame& frame = *(after - 1);
  if (x < frame.in_begin || x >= frame.in_end) return std::nullopt;

  const uint64_t off = x - frame.in_begin;
  const uint64_t in_len = frame.in_end - frame.in_begin;
  const uint64_t out_len = frame.out_end - frame.out_begin;
  const uint64_t p = frame.out_begin + off;
  uint64_t min = p;
  uint64_t max = p;
  if (out_len > in_len) {
    max = p + (out_len - in_len);  // stretched: the window extends forward
  } else if (out_len < in_len) {
    const uint64_t removed = in_len - out_len;  // compressed: extends backward
    min = frame.out_begin + (off > removed ? off - removed : 0);
  }
  // out_begin <= min <= max <= out_end - 1 holds for every frame that passed
  // create(): min stays below out_begin + out_len, and max is at least p.
  max = std::min(max, frame.out_end - 1);
  return PostTsmRange{min, max};
}

std::optional<SampleRange> TsmMapping::range_image(SampleRange range) const {
  if (range.is_empty()) return std::nullopt;
  auto first = pre_to_post_tsm(range.start);
  auto last = pre_to_post_tsm(range.end - 1);
  if (!first || !last) return std::nullopt;
  return SampleRange{first->min, last->max + 1};
}

bool TsmMapping::is_unscaled() const {
  return std::none_of(frames_.begin(), frames_.end(),
                      [](const TsmFrame& f) { return f.is_time_scaled(); });
}

bool TsmMapping::overlaps_scaled(SampleRange post_range) const {
  // Frames are sorted by out_begin; skip those that end at or before start.
  auto it = std::upper_bound(frames_.begin(), frames_.end(), post_range.start,
                             [](uint64_t v, const TsmFrame& f) { return v < f.out_end; });
  for (; it != frames_.end() && it->out_begin < post_range.end; ++it) {
    if (it->is_time_scaled()) return true;
  }
  return false;
}

}  // namespace sonivex
