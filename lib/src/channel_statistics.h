// Sample-level statistics of one channel pair: bit-exactness, first
// difference, zero-only signals, non-bit-exact comparison frames, clippings
// and wrap-arounds.
#ifndef SONIVEX_LIB_CHANNEL_STATISTICS_H_
#define SONIVEX_LIB_CHANNEL_STATISTICS_H_

#include <cstdint>
#include <memory>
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

/// The same statistics, over the samples as they come in blocks: every
/// block of both sides starts at the position after the previous one, both
/// sides at the same position while both have samples to compare (the longer
/// side alone at the end). The result does not depend on how the samples are
/// cut into blocks: compute_channel_statistics is one block of each side.
class ChannelStatisticsWalk {
 public:
  /// compute_channel_statistics's checks, for signals of ref_len and cut_len
  /// samples. The ranges are borrowed and must outlive the walk.
  static Result<ChannelStatisticsWalk> create(std::span<const SampleRange> ignored_ref,
                                              std::span<const SampleRange> ignored_cut,
                                              uint64_t ref_len, uint64_t cut_len,
                                              uint64_t frame_size, bool time_scaled);

  /// A walk to assign a created one to; nothing else may be called on it.
  ChannelStatisticsWalk();
  ChannelStatisticsWalk(ChannelStatisticsWalk&&) noexcept;
  ChannelStatisticsWalk& operator=(ChannelStatisticsWalk&&) noexcept;
  ~ChannelStatisticsWalk();

  /// The next samples of each side.
  void add(std::span<const float> ref, std::span<const float> cut);

  /// The statistics of every sample added.
  ChannelStatistics finish() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
  uint64_t compared_ = 0;
  uint64_t frame_size_ = 0;
  bool time_scaled_ = false;
  uint64_t ref_pos_ = 0;
  uint64_t cut_pos_ = 0;
  float last_ref_ = 0.0f;
  float last_cut_ = 0.0f;
};

}  // namespace sonivex

#endif  // SONIVEX_LIB_CHANNEL_STATISTICS_H_
