#include "lib/src/channel_statistics.h"

#include <algorithm>
#include <cmath>
#include <memory>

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

// Positions [first, first + n), none ignored on either side: r[j] and c[j]
// are the samples at first + j, previous_r and previous_c those before.
void count_compared(const float* r_samples, const float* c_samples, uint64_t first, uint64_t n,
                    float previous_r, float previous_c, DifferingFrames& differing_frames,
                    Counts& counts) {
  for (uint64_t j = 0; j < n; ++j) {
    const float r = r_samples[j];
    const float c = c_samples[j];
    if (r != c) {
      if (!counts.first_diff) counts.first_diff = first + j;
      differing_frames.add(first + j);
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

bool all_zero(const float* samples, uint64_t n) {
  for (uint64_t j = 0; j < n; ++j) {
    if (samples[j] != 0.0f) return false;
  }
  return true;
}

// Continues a side's zero-only walk over samples [first, first + n) that have
// no counterpart on the other side.
bool tail_is_zero_only(const float* samples, uint64_t first, uint64_t n, IgnoreWalk& walk) {
  for (uint64_t j = 0; j < n; ++j) {
    if (!walk.is_ignored(first + j) && samples[j] != 0.0f) return false;
  }
  return true;
}

}  // namespace

struct ChannelStatisticsWalk::State {
  State(std::span<const SampleRange> ignored_ref, std::span<const SampleRange> ignored_cut,
        uint64_t frame_size)
      : walk_ref(ignored_ref), walk_cut(ignored_cut), differing_frames(frame_size) {}
  IgnoreWalk walk_ref;
  IgnoreWalk walk_cut;
  DifferingFrames differing_frames;
  Counts counts;
  ChannelStatistics stats;
};

Result<ChannelStatisticsWalk> ChannelStatisticsWalk::create(
    std::span<const SampleRange> ignored_ref, std::span<const SampleRange> ignored_cut,
    uint64_t ref_len, uint64_t cut_len, uint64_t frame_size, bool time_scaled) {
  if (!time_scaled) {
    SONIVEX_RETURN_IF_ERROR(check(frame_size != 0, "assertion failed: frame_size != 0"));
  }
  SONIVEX_RETURN_IF_ERROR(IgnoreWalk::check_ranges(ignored_ref));
  SONIVEX_RETURN_IF_ERROR(IgnoreWalk::check_ranges(ignored_cut));
  ChannelStatisticsWalk walk;
  walk.state_ = std::make_unique<State>(ignored_ref, ignored_cut, time_scaled ? 1 : frame_size);
  walk.compared_ = std::min(ref_len, cut_len);
  walk.frame_size_ = frame_size;
  walk.time_scaled_ = time_scaled;
  return walk;
}

ChannelStatisticsWalk::ChannelStatisticsWalk() = default;
ChannelStatisticsWalk::~ChannelStatisticsWalk() = default;
ChannelStatisticsWalk::ChannelStatisticsWalk(ChannelStatisticsWalk&&) noexcept = default;
ChannelStatisticsWalk& ChannelStatisticsWalk::operator=(ChannelStatisticsWalk&&) noexcept = default;

void ChannelStatisticsWalk::add(std::span<const float> ref, std::span<const float> cut) {
  State& s = *state_;
  ChannelStatistics& stats = s.stats;
  // Runs of compared positions over which neither side's ignore state
  // changes; the sides stand at the same position while both are compared.
  const uint64_t common_end =
      std::min({compared_, ref_pos_ + ref.size(), cut_pos_ + cut.size()});
  for (uint64_t from = ref_pos_; from < common_end;) {
    const bool ref_ignored = s.walk_ref.is_ignored(from);
    const bool cut_ignored = s.walk_cut.is_ignored(from);
    const uint64_t to =
        std::min({common_end, s.walk_ref.next_change(from), s.walk_cut.next_change(from)});
    const float* r = ref.data() + (from - ref_pos_);
    const float* c = cut.data() + (from - cut_pos_);
    if (!ref_ignored && stats.ref_zero_only) stats.ref_zero_only = all_zero(r, to - from);
    if (!cut_ignored && stats.cut_zero_only) stats.cut_zero_only = all_zero(c, to - from);
    if (!ref_ignored && !cut_ignored) {
      // The previous raw sample, 0.0 before position 0, taken even from an
      // ignored position or from the previous block.
      const float previous_r = from == ref_pos_ ? last_ref_ : r[-1];
      const float previous_c = from == cut_pos_ ? last_cut_ : c[-1];
      count_compared(r, c, from, to - from, previous_r, previous_c, s.differing_frames, s.counts);
    }
    from = to;
  }
  // What lies beyond the compared positions counts for its side's zero-only
  // flag only.
  const auto tail = [this](std::span<const float> samples, uint64_t pos, IgnoreWalk& walk,
                           bool& zero_only) {
    const uint64_t first = std::max(pos, compared_);
    const uint64_t end = pos + samples.size();
    if (zero_only && first < end) {
      zero_only = tail_is_zero_only(samples.data() + (first - pos), first, end - first, walk);
    }
  };
  tail(ref, ref_pos_, s.walk_ref, stats.ref_zero_only);
  tail(cut, cut_pos_, s.walk_cut, stats.cut_zero_only);
  if (!ref.empty()) last_ref_ = ref.back();
  if (!cut.empty()) last_cut_ = cut.back();
  ref_pos_ += ref.size();
  cut_pos_ += cut.size();
}

ChannelStatistics ChannelStatisticsWalk::finish() const {
  const State& s = *state_;
  ChannelStatistics stats = s.stats;
  const Counts& counts = s.counts;
  stats.first_diff = counts.first_diff;
  stats.is_bit_exact = !stats.first_diff.has_value();
  stats.clippings_ref = counts.clippings_ref;
  stats.clippings_cut = counts.clippings_cut;
  stats.wrap_arounds_ref = counts.wrap_arounds_ref;
  stats.wrap_arounds_cut = counts.wrap_arounds_cut;
  if (!time_scaled_) {
    const uint64_t total = compared_ / frame_size_ + (compared_ % frame_size_ != 0);
    stats.non_be_frames = NonBeFrames{s.differing_frames.count(), total};
    stats.distortions_against_ref = counts.wrt;
  }
  return stats;
}

Result<ChannelStatistics> compute_channel_statistics(std::span<const float> ref,
                                                     std::span<const float> cut,
                                                     std::span<const SampleRange> ignored_ref,
                                                     std::span<const SampleRange> ignored_cut,
                                                     uint64_t frame_size, bool time_scaled) {
  SONIVEX_ASSIGN_OR_RETURN(ChannelStatisticsWalk walk,
                           ChannelStatisticsWalk::create(ignored_ref, ignored_cut, ref.size(),
                                                         cut.size(), frame_size, time_scaled));
  walk.add(ref, cut);
  return walk.finish();
}

}  // namespace sonivex
