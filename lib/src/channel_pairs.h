// Building and evaluating every channel pair of a comparison, and the
// per-segment data that the per-segment MLD table prints.
#ifndef SONIVEX_LIB_CHANNEL_PAIRS_H_
#define SONIVEX_LIB_CHANNEL_PAIRS_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "lib/src/channel_diff.h"
#include "lib/src/config.h"
#include "lib/src/peaq.h"
#include "lib/src/range_tracker.h"
#include "lib/src/tsm/mapping.h"
#include "lib/src/wav.h"

namespace sonivex {

/// Where the loudness model is about to run: channel `channel` (from 0) of
/// `channels`, on one side.
struct LoudnessStep {
  uint16_t channel = 0;
  uint16_t channels = 0;
  LoudnessSide side = LoudnessSide::kRef;
};

/// Told about each step before it runs, so that a caller can show progress
/// on long files. May be empty.
using LoudnessProgress = std::function<void(const LoudnessStep&)>;

/// One file split into its channels (WavData::split_channels), with its
/// sample rate.
struct SplitWav {
  std::vector<std::vector<float>> channels;
  uint32_t sample_rate = 0;
};

SplitWav split_wav(const WavData& wav);

/// Builds one ChannelDiff per channel index (config.channels of them, in
/// channel order), then evaluates each in order, adding the regions the
/// evaluation finds to the side's list, then checks that all channels of a
/// side agree on both lengths. The split files' channels move into the
/// pairs: a caller that releases the interleaved samples after splitting
/// holds every sample once while the loudness model runs.
///
/// With `jobs` above 1, the loudness matrices of all channels and sides are
/// computed first, on up to `jobs` threads (channel 0 ref, channel 0 cut,
/// channel 1 ref, ...), and then the MLD evaluations run in channel order on
/// the calling thread; the results are the same for any `jobs`. `progress`
/// is always called on the calling thread, in the same order of steps, as
/// each step is taken up by a thread.
std::vector<ChannelDiff> build_channel_diffs(SplitWav ref, SplitWav cut,
                                             const SharedTsmMapping& ref_mapping,
                                             const SharedTsmMapping& cut_mapping,
                                             const Config& config, RangeTracker& ignored_ref,
                                             RangeTracker& ignored_cut,
                                             const LoudnessProgress& progress = {},
                                             uint32_t jobs = 1);

/// A copy of one evaluated pair's per-segment MLD list and loudness matrices.
struct SegmentData {
  std::vector<std::optional<float>> segment_mld;
  LoudnessMatrix ref_loudness;
  LoudnessMatrix cut_loudness;
};

/// One entry per channel, in channel order.
std::vector<SegmentData> segment_data(const std::vector<ChannelDiff>& diffs);

}  // namespace sonivex

#endif  // SONIVEX_LIB_CHANNEL_PAIRS_H_
