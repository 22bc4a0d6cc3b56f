#include "lib/src/channel_statistics.h"

#include <algorithm>
#include <cmath>

#include "lib/src/check.h"
#include "lib/src/ignore.h"

namespace sonivex {

namespace {

// Integer full scale maps to about ±1.0; the thresholds are single-precision
// constants (0.99999988 and 0.85000002).
constexpr float kClipThreshold = 0.9999999f;
constexpr float kWrapThreshold = 0.85f;

bool clips(float x) { return std::fabs(x) > kClipThreshold; }

// A jump from beyond +0.85 to beyond -0.85 or back, the signature of an
// integer overflow in a decoder. Comparisons with NaN are false.
bool wraps_around(float previous, float x) {
  return (previous > kWrapThreshold && x < -kWrapThreshold) ||
         (previous < -kWrapThreshold && x > kWrapThreshold);
}

// Continues a side's zero-only walk over the samples [from, end) that have
// no counterpart on the other side.
bool tail_is_zero_only(std::span<const float> samples, uint64_t from, IgnoreWalk& walk) {
  for (uint64_t i = from; i < samples.size(); ++i) {
    if (!walk.is_ignored(i) && samples[i] != 0.0f) return false;
  }
  return true;
}

// Counts each comparison frame with a difference once; differences arrive in
// increasing position order. Nearly every sample of a decoder's output
// differs, so the frame is worked out only when a difference leaves the last
// counted one.
class DifferingFrames {
 public:
  explicit DifferingFrames(uint64_t frame_size) : frame_size_(frame_size) {}

  void add(uint64_t position) {
    if (count_ != 0 && position < frame_end_) return;
    ++count_;
    // Positions index samples held in memory, far below 2^64 − frame_size.
    frame_end_ = position - position % frame_size_ + frame_size_;
  }
  uint64_t count() const { return count_; }

 private:
  uint64_t frame_size_;
  uint64_t count_ = 0;
  uint64_t frame_end_ = 0;  // first position after the last counted frame
};

// The counts over positions that are ignored on neither side, kept apart
// from the result so that they live in registers during the pass.
struct Counts {
  std::optional<uint64_t> first_diff;
  uint64_t clippings_ref = 0, clippings_cut = 0;
  uint64_t wrap_arounds_ref = 0, wrap_arounds_cut = 0;
  DistortionsAgainstRef wrt;
};

// Positions [from, to), none ignored on either side.
void count_compared(std::span<const float> ref, std::span<const float> cut, uint64_t from,
                    uint64_t to, DifferingFrames& differing_frames, Counts& counts) {
  float previous_r = from > 0 ? ref[from - 1] : 0.0f;
  float previous_c = from > 0 ? cut[from - 1] : 0.0f;
  for (uint64_t i = from; i < to; ++i) {
    const float r = ref[i];
    const float c = cut[i];
    if (r != c) {
      if (!counts.first_diff) counts.first_diff = i;
      differing_frames.add(i);
    }
    const bool ref_clips = clips(r);
    const bool cut_clips = clips(c);
    const bool ref_wraps = wraps_around(previous_r, r);
    const bool cut_wraps = wraps_around(previous_c, c);
    counts.clippings_ref += ref_clips;
    counts.clippings_cut += cut_clips;
    counts.wrap_arounds_ref += ref_wraps;
    counts.wrap_arounds_cut += cut_wraps;
    counts.wrt.clippings_missing += ref_clips && !cut_clips;
    counts.wrt.clippings_additional += cut_clips && !ref_clips;
    counts.wrt.wrap_arounds_missing += ref_wraps && !cut_wraps;
    counts.wrt.wrap_arounds_additional += cut_wraps && !ref_wraps;
    previous_r = r;
    previous_c = c;
  }
}

bool all_zero(std::span<const float> samples, uint64_t from, uint64_t to) {
  for (uint64_t i = from; i < to; ++i) {
    if (samples[i] != 0.0f) return false;
  }
  return true;
}

}  // namespace

Result<ChannelStatistics> compute_channel_statistics(std::span<const float> ref,
                                                     std::span<const float> cut,
                                                     std::span<const SampleRange> ignored_ref,
                                                     std::span<const SampleRange> ignored_cut,
                                                     uint64_t frame_size, bool time_scaled) {
  if (!time_scaled) {
    SONIVEX_RETURN_IF_ERROR(check(frame_size != 0, "assertion failed: frame_size != 0"));
  }
  SONIVEX_RETURN_IF_ERROR(IgnoreWalk::check_ranges(ignored_ref));
  SONIVEX_RETURN_IF_ERROR(IgnoreWalk::check_ranges(ignored_cut));
  const uint64_t compared = std::min(ref.size(), cut.size());
  IgnoreWalk walk_ref(ignored_ref);
  IgnoreWalk walk_cut(ignored_cut);
  DifferingFrames differing_frames(time_scaled ? 1 : frame_size);
  Counts counts;
  ChannelStatistics stats;

  // Runs of positions over which neither side's ignore state changes.
  for (uint64_t from = 0; from < compared;) {
    const bool ref_ignored = walk_ref.is_ignored(from);
    const bool cut_ignored = walk_cut.is_ignored(from);
    const uint64_t to =
        std::min({compared, walk_ref.next_change(from), walk_cut.next_change(from)});
    if (!ref_ignored && stats.ref_zero_only) stats.ref_zero_only = all_zero(ref, from, to);
    if (!cut_ignored && stats.cut_zero_only) stats.cut_zero_only = all_zero(cut, from, to);
    if (!ref_ignored && !cut_ignored) count_compared(ref, cut, from, to, differing_frames, counts);
    from = to;
  }

  if (stats.ref_zero_only) stats.ref_zero_only = tail_is_zero_only(ref, compared, walk_ref);
  if (stats.cut_zero_only) stats.cut_zero_only = tail_is_zero_only(cut, compared, walk_cut);
  stats.first_diff = counts.first_diff;
  stats.is_bit_exact = !stats.first_diff.has_value();
  stats.clippings_ref = counts.clippings_ref;
  stats.clippings_cut = counts.clippings_cut;
  stats.wrap_arounds_ref = counts.wrap_arounds_ref;
  stats.wrap_arounds_cut = counts.wrap_arounds_cut;
  if (!time_scaled) {
    const uint64_t total = compared / frame_size + (compared % frame_size != 0);
    stats.non_be_frames = NonBeFrames{differing_frames.count(), total};
    stats.distortions_against_ref = counts.wrt;
  }
  return stats;
}

}  // namespace sonivex
