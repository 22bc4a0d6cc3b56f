/*
 * Pairs two channels once their unscaled lengths are within a frame of each other. It fills one
 * side's loudness matrix in that side's Channel. It then hands both sides, with their mappings and
 * lengths, to the MLD evaluation, which may add ignored regions, and to the sample statistics,
 * which read those regions. The Config is held by value, so each pair carries its own copy.
 */
#include "lib/reference/channel_diff.h"

#include <utility>

#include "lib/src/check.h"

namespace sonivex {

namespace {

// An unsigned difference that cannot wrap around: abs_diff(10, 6) and abs_diff(6, 10) are both 4.
uint64_t abs_diff(uint64_t a, uint64_t b) { return a > b ? a - b : b - a; }

MldSide mld_side(const Channel& channel) {
  return MldSide{channel.loudness, channel.mapping.get(), channel.len_pre_tsm(),
                 channel.len_post_tsm()};
}

}  // namespace

Result<ChannelDiff> ChannelDiff::create(Channel ref_channel, Channel cut_channel,
                                        const Config& config) {
  // With frame_size 4, unscaled lengths 10 and 6 differ by 4, which is not less than 4, so
  // creation fails; 10 against 7 passes.
  SONIVEX_RETURN_IF_ERROR(
      check(abs_diff(ref_channel.len_pre_tsm(), cut_channel.len_pre_tsm()) < config.frame_size,
            "assertion failed: ref_channel.len_pre_tsm().abs_diff(cut_channel.len_pre_tsm()) <\n"
            "    config.frame_size"));
  return ChannelDiff{std::move(ref_channel), std::move(cut_channel), config};
}

Status ChannelDiff::compute_loudness(LoudnessSide side) {
  Channel& channel = side == LoudnessSide::kRef ? ref_channel : cut_channel;
  SONIVEX_ASSIGN_OR_RETURN(
      channel.loudness,
      LoudnessMatrix::compute(channel.samples, channel.sample_rate, config.playback_level));
  return Status();
}

Result<SegmentedMld> ChannelDiff::evaluate_mld(RangeTracker& ignored_ref,
                                               RangeTracker& ignored_cut) const {
  return sonivex::evaluate_mld(mld_side(ref_channel), mld_side(cut_channel), config.ignore_scaled,
                               ignored_ref, ignored_cut);
}

Result<ChannelStatistics> ChannelDiff::statistics(const RangeTracker& ignored_ref,
                                                  const RangeTracker& ignored_cut) const {
  // The time_scaled flag goes along with the samples; the test with a mapped cut side shows the
  // frame-based counts are then absent.
  return compute_channel_statistics(ref_channel.samples, cut_channel.samples, ignored_ref.ranges(),
                                    ignored_cut.ranges(), config.frame_size, time_scaled());
}

}  // namespace sonivex
