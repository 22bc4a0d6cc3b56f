/*
 * Pairs a reference channel with a tested channel and copies the comparison settings, then
 * evaluates the pair in two stages. First a loudness matrix is computed for each side, then the
 * MLD comparison reads both matrices and may add regions to the shared ignored lists. The
 * statistics are computed afterwards from the raw samples, walking those same lists. Splitting
 * evaluate() into compute_loudness and evaluate_mld lets callers run the matrices elsewhere,
 * provided both exist before the MLD stage.
 */
#include "lib/src/channel_diff.h"

#include <utility>

#include "lib/src/fatal.h"

namespace sonivex {

namespace {

// Unsigned distance that cannot wrap: 7 and 10 give 3 in either order.
uint64_t abs_diff(uint64_t a, uint64_t b) { return a > b ? a - b : b - a; }

// The MLD view of one side; the mapping is passed as a raw pointer into the Channel's shared
// mapping.
MldSide mld_side(const Channel& channel) {
  return MldSide{channel.loudness, channel.mapping.get(), channel.len_pre_tsm(),
                 channel.len_post_tsm()};
}

}  // namespace

ChannelDiff::ChannelDiff(Channel ref, Channel cut, const Config& config)
    : ref_channel(std::move(ref)),
      cut_channel(std::move(cut)),
      frame_size(config.frame_size),
      frame_count(config.frame_count),
      playback_level(config.playback_level),
      sample_rate(config.sample_rate),
      channels(config.channels),
      ignore_scaled(config.ignore_scaled) {
  // For a mapped channel, the pre-scaling length comes from the mapping, not the samples. For
  // example, 10 and 7 pass with a frame size of 4, while 10 and 6 stop.
  check(abs_diff(ref_channel.len_pre_tsm(), cut_channel.len_pre_tsm()) < config.frame_size,
        "assertion failed: ref_channel.len_pre_tsm().abs_diff(cut_channel.len_pre_tsm()) <\n"
        "    config.frame_size");
}

ChannelDiff ChannelDiff::from_wavs(uint16_t i, const WavData& ref, const WavData& cut,
                                   const SharedTsmMapping& ref_mapping,
                                   const SharedTsmMapping& cut_mapping, const Config& config) {
  Channel ref_channel(ref.channel(i), ref.sample_rate, ref_mapping);
  Channel cut_channel(cut.channel(i), cut.sample_rate, cut_mapping);
  return ChannelDiff(std::move(ref_channel), std::move(cut_channel), config);
}

void ChannelDiff::evaluate(RangeTracker& ignored_ref, RangeTracker& ignored_cut,
                           const std::function<void(LoudnessSide)>& before_loudness) {
  // Each side's progress report comes just before that side's matrix, reference first.
  if (before_loudness) before_loudness(LoudnessSide::kRef);
  compute_loudness(LoudnessSide::kRef);
  if (before_loudness) before_loudness(LoudnessSide::kCut);
  compute_loudness(LoudnessSide::kCut);
  evaluate_mld(ignored_ref, ignored_cut);
}

void ChannelDiff::compute_loudness(LoudnessSide side) {
  Channel& channel = side == LoudnessSide::kRef ? ref_channel : cut_channel;
  // Writes only this side's Channel and replaces any earlier matrix.
  channel.loudness = LoudnessMatrix::compute(channel.samples, channel.sample_rate, playback_level);
}

void ChannelDiff::evaluate_mld(RangeTracker& ignored_ref, RangeTracker& ignored_cut) {
  mld = sonivex::evaluate_mld(mld_side(ref_channel), mld_side(cut_channel), ignore_scaled,
                              ignored_ref, ignored_cut);
}

ChannelStatistics ChannelDiff::statistics(const RangeTracker& ignored_ref,
                                          const RangeTracker& ignored_cut) const {
  // time_scaled() tells the statistics that a mapping is present.
  return compute_channel_statistics(ref_channel.samples, cut_channel.samples, ignored_ref.ranges(),
                                    ignored_cut.ranges(), frame_size, time_scaled());
}

}  // namespace sonivex
