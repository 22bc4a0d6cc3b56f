// Sample-level statistics of one channel pair: bit-exactness, first
// difference, zero-only signals, non-bit-exact comparison frames, clippings
// and wrap-arounds.
#ifndef SONIVEX_LIB_CHANNEL_STATISTICS_H_
#define SONIVEX_LIB_CHANNEL_STATISTICS_H_

#include <cstdint>
#include <optional>
#include <span>

#include "lib/src/tsm/mapping.h"

namespace sonivex {

/// Comparison frames holding at least one difference, of all frames begun.
struct NonBeFrames {
  uint64_t count = 0;
  uint64_t total = 0;
  bool operator==(const NonBeFrames&) const = default;
};

/// Distortions of the signal under test, position by position against the
/// reference: missing = in the reference only, additional = under test only.
struct WrtRef {
  uint64_t clippings_missing = 0;
  uint64_t clippings_additional = 0;
  uint64_t wrap_arounds_missing = 0;
  uint64_t wrap_arounds_additional = 0;
  bool operator==(const WrtRef&) const = default;
};

struct ChannelStatistics {
  bool is_bit_exact = true;
  std::optional<uint64_t> first_diff;
  bool ref_zero_only = true;
  bool cut_zero_only = true;
  std::optional<NonBeFrames> non_be_frames;  // only when neither side is time-scaled
  uint64_t clippings_ref = 0;
  uint64_t clippings_cut = 0;
  uint64_t wrap_arounds_ref = 0;
  uint64_t wrap_arounds_cut = 0;
  std::optional<WrtRef> wrt_ref;  // only when neither side is time-scaled
};

/// One pass over the compared positions (the shorter length) and then over
/// the rest of the longer signal for its zero-only flag. Position i counts
/// when it is ignored on neither side; each side's list applies to its own
/// signal. Clipping: |x| > 0.9999999f. Wrap-around: the previous raw sample
/// (0.0 before position 0, taken even from an ignored position) beyond 0.85f
/// on one side of zero and the current one beyond it on the other.
/// `frame_size` (samples) must not be 0 unless `time_scaled`.
ChannelStatistics compute_channel_statistics(std::span<const float> ref,
                                             std::span<const float> cut,
                                             std::span<const SampleRange> ignored_ref,
                                             std::span<const SampleRange> ignored_cut,
                                             uint64_t frame_size, bool time_scaled);

}  // namespace sonivex

#endif  // SONIVEX_LIB_CHANNEL_STATISTICS_H_
