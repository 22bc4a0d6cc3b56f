// Sample-level statistics of one channel pair: bit-exactness, first
// difference, zero-only signals, non-bit-exact comparison frames, clippings
// and wrap-arounds.
#ifndef SONIVEX_LIB_CHANNEL_STATISTICS_H_
#define SONIVEX_LIB_CHANNEL_STATISTICS_H_

#include <cstdint>
#include <optional>
#include <span>

#include "sonivex/report.h"
#include "sonivex/sample_range.h"
#include "sonivex/status.h"

namespace sonivex {

/// One pass over the compared positions (the shorter length) and then over
/// the rest of the longer signal for its zero-only flag. Position i counts
/// when it is ignored on neither side; each side's list applies to its own
/// signal. Clipping: |x| > 0.9999999f. Wrap-around: the previous raw sample
/// (0.0 before position 0, taken even from an ignored position) beyond 0.85f
/// on one side of zero and the current one beyond it on the other.
/// `frame_size` (samples) must not be 0 unless `time_scaled`, and each list
/// must be sorted and disjoint (invariant failures otherwise).
Result<ChannelStatistics> compute_channel_statistics(std::span<const float> ref,
                                             std::span<const float> cut,
                                             std::span<const SampleRange> ignored_ref,
                                             std::span<const SampleRange> ignored_cut,
                                             uint64_t frame_size, bool time_scaled);

}  // namespace sonivex

#endif  // SONIVEX_LIB_CHANNEL_STATISTICS_H_
