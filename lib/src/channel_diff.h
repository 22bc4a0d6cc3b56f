// One channel pair: the reference channel and the channel under test for one
// channel index, with the comparison settings and, once evaluated, the pair's
// loudness difference.
#ifndef SONIVEX_LIB_CHANNEL_DIFF_H_
#define SONIVEX_LIB_CHANNEL_DIFF_H_

#include <cstdint>
#include <functional>

#include "lib/src/channel.h"
#include "lib/src/channel_statistics.h"
#include "lib/src/config.h"
#include "lib/src/range_tracker.h"
#include "lib/src/segmented_mld.h"
#include "lib/src/tsm/mapping.h"
#include "lib/src/wav.h"

namespace sonivex {

enum class LoudnessSide { kRef, kCut };

struct ChannelDiff {
  /// Pairs two channels; their pre-scaling lengths must differ by less than
  /// a comparison frame (fatal stop otherwise).
  ChannelDiff(Channel ref_channel, Channel cut_channel, const Config& config);

  /// Channel `i` of each file with its side's mapping. `i` must be below
  /// both files' channel counts.
  static ChannelDiff from_wavs(uint16_t i, const WavData& ref, const WavData& cut,
                               const SharedTsmMapping& ref_mapping,
                               const SharedTsmMapping& cut_mapping, const Config& config);

  /// Computes both loudness matrices (reference first) from the channels'
  /// samples and fills `mld`; may add regions to either side's list. Meant
  /// to run once per pair. `before_loudness`, when set, is called before the
  /// loudness model runs over each side.
  void evaluate(RangeTracker& ignored_ref, RangeTracker& ignored_cut,
                const std::function<void(LoudnessSide)>& before_loudness = {});

  /// The first half of evaluate(): one side's loudness matrix. Touches only
  /// that side's Channel, so the two sides of any pairs can be computed on
  /// different threads at once.
  void compute_loudness(LoudnessSide side);

  /// The second half of evaluate(), once both matrices are there: fills
  /// `mld`; may add regions to either side's list.
  void evaluate_mld(RangeTracker& ignored_ref, RangeTracker& ignored_cut);

  /// The sample-level statistics, walking each side's ignored regions.
  ChannelStatistics statistics(const RangeTracker& ignored_ref,
                               const RangeTracker& ignored_cut) const;

  /// True when either side carries a time-scale mapping.
  bool time_scaled() const { return ref_channel.mapping || cut_channel.mapping; }

  Channel ref_channel;
  Channel cut_channel;
  uint64_t frame_size = 0;   // comparison frame length, samples
  uint64_t frame_count = 0;
  double playback_level = 0;  // dB
  uint32_t sample_rate = 0;
  uint16_t channels = 0;
  bool ignore_scaled = false;
  MldResults mld;  // segment_mld, max and its location, avg, louder, quieter
};

}  // namespace sonivex

#endif  // SONIVEX_LIB_CHANNEL_DIFF_H_
