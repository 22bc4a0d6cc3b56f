// One channel pair: the reference channel and the channel under test for one
// channel index, with the comparison's configuration, and the steps that
// evaluate it: each side's loudness, then the pair's loudness difference,
// then (once every pair has added its ignored regions) the statistics.
#ifndef SONIVEX_LIB_REFERENCE_CHANNEL_DIFF_H_
#define SONIVEX_LIB_REFERENCE_CHANNEL_DIFF_H_

#include <cstdint>

#include "lib/reference/channel.h"
#include "lib/src/channel_statistics.h"
#include "lib/src/range_tracker.h"
#include "lib/reference/whole_file_mld.h"
#include "sonivex/progress.h"
#include "sonivex/report.h"
#include "sonivex/status.h"

namespace sonivex {

struct ChannelDiff {
  /// Pairs two channels; their pre-scaling lengths must differ by less than
  /// a comparison frame (an invariant failure otherwise).
  static Result<ChannelDiff> create(Channel ref_channel, Channel cut_channel,
                                    const Config& config);

  /// One side's loudness matrix from that side's samples. Touches only that
  /// side's Channel, so the two sides of any pairs can be computed on
  /// different threads at once.
  Status compute_loudness(LoudnessSide side);

  /// Once both matrices are there: the pair's MLD. May add regions to either
  /// side's list.
  Result<SegmentedMld> evaluate_mld(RangeTracker& ignored_ref, RangeTracker& ignored_cut) const;

  /// The sample-level statistics, walking each side's ignored regions.
  Result<ChannelStatistics> statistics(const RangeTracker& ignored_ref,
                                       const RangeTracker& ignored_cut) const;

  /// True when either side carries a time-scale mapping.
  bool time_scaled() const { return ref_channel.mapping || cut_channel.mapping; }

  Channel ref_channel;
  Channel cut_channel;
  Config config;
};

}  // namespace sonivex

#endif  // SONIVEX_LIB_REFERENCE_CHANNEL_DIFF_H_
