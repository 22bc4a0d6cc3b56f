/*
 * Builds one ChannelDiff per channel index by moving each split channel into a pair, with every
 * pair on a side sharing that side's mapping. The pairs are then evaluated either in a single pass
 * or, with more than one job, with all loudness matrices spread over threads. In both paths, the
 * MLD stage runs in channel order on the calling thread, because it adds to the two shared
 * ignored-region lists. Only after evaluation are the lengths checked to agree across a side.
 * segment_data copies each pair's per-segment results and matrices out for the table.
 */
#include "lib/src/channel_pairs.h"

#include <utility>

#include "lib/src/fatal.h"
#include "lib/src/parallel_items.h"

namespace sonivex {

namespace {

// Every channel of a side comes from one file and one mapping, so the loop compares each pair's
// four lengths with those of the first pair. With no pairs, there is nothing to compare.
void check_lengths_agree(const std::vector<ChannelDiff>& diffs) {
  if (diffs.empty()) return;
  const ChannelDiff& first = diffs.front();
  for (const ChannelDiff& diff : diffs) {
    check(diff.ref_channel.len_pre_tsm() == first.ref_channel.len_pre_tsm(),
          "assertion failed: diff.ref_channel.len_pre_tsm() == first.ref_channel.len_pre_tsm()");
    check(diff.ref_channel.len_post_tsm() == first.ref_channel.len_post_tsm(),
          "assertion failed: diff.ref_channel.len_post_tsm() == first.ref_channel.len_post_tsm()");
    check(diff.cut_channel.len_pre_tsm() == first.cut_channel.len_pre_tsm(),
          "assertion failed: diff.cut_channel.len_pre_tsm() == first.cut_channel.len_pre_tsm()");
    check(diff.cut_channel.len_post_tsm() == first.cut_channel.len_post_tsm(),
          "assertion failed: diff.cut_channel.len_post_tsm() == first.cut_channel.len_post_tsm()");
  }
}

// One job at a time, as a single pass: each pair's two matrices and then its
// MLD before the next pair.
void evaluate_in_order(std::vector<ChannelDiff>& diffs, const Config& config,
                       RangeTracker& ignored_ref, RangeTracker& ignored_cut,
                       const LoudnessProgress& progress) {
  // The callback captures the channel index by value, and progress and config by reference; both
  // outlive the evaluate call.
  for (uint16_t i = 0; i < config.channels; ++i) {
    std::function<void(LoudnessSide)> before_loudness;
    if (progress) {
      before_loudness = [&progress, i, &config](LoudnessSide side) {
        progress(LoudnessStep{i, config.channels, side});
      };
    }
    diffs[i].evaluate(ignored_ref, ignored_cut, before_loudness);
  }
}

// Item 2·c is channel c's reference side, item 2·c + 1 its cut side.
LoudnessStep step_of_item(size_t item, const Config& config) {
  // For example, item 5 maps to channel 2, cut side.
  return LoudnessStep{static_cast<uint16_t>(item / 2), config.channels,
                      item % 2 == 0 ? LoudnessSide::kRef : LoudnessSide::kCut};
}

// Every matrix first, spread over the threads, then the MLD evaluations in
// channel order: they add to the shared lists of ignored regions.
void evaluate_on_threads(std::vector<ChannelDiff>& diffs, const Config& config,
                         RangeTracker& ignored_ref, RangeTracker& ignored_cut,
                         const LoudnessProgress& progress, uint32_t jobs) {
  // Each item writes only one side of one pair, and no two items map to the same side, so threads
  // never share a Channel. The diffs vector is already full and is not resized here.
  const auto task = [&diffs, &config](size_t item) {
    const LoudnessStep step = step_of_item(item, config);
    diffs[step.channel].compute_loudness(step.side);
  };
  std::function<void(size_t)> started;
  if (progress) {
    started = [&progress, &config](size_t item) { progress(step_of_item(item, config)); };
  }
  // Two items per channel: three channels give items 0 to 5, in the same order as the single-pass
  // path.
  run_parallel_items(size_t{config.channels} * 2, jobs, task, started);
  // Running in channel order on this thread adds regions to the shared lists in the same order as
  // the single-pass path.
  for (ChannelDiff& diff : diffs) diff.evaluate_mld(ignored_ref, ignored_cut);
}

}  // namespace

// The channels are produced from the interleaved samples, which stay in the WavData.
SplitWav split_wav(const WavData& wav) { return {wav.split_channels(), wav.sample_rate}; }

std::vector<ChannelDiff> build_channel_diffs(SplitWav ref, SplitWav cut,
                                             const SharedTsmMapping& ref_mapping,
                                             const SharedTsmMapping& cut_mapping,
                                             const Config& config, RangeTracker& ignored_ref,
                                             RangeTracker& ignored_cut,
                                             const LoudnessProgress& progress, uint32_t jobs) {
  // Both files hold config.channels channels (checked when the comparison
  // was set up).
  check(config.channels <= ref.channels.size() && config.channels <= cut.channels.size(),
        "assertion failed: i < channels");
  // Reserving the full count keeps the vector from reallocating while the pairs are added.
  std::vector<ChannelDiff> diffs;
  diffs.reserve(config.channels);
  for (uint16_t i = 0; i < config.channels; ++i) {
    // Moving leaves the split file's channel vectors empty, so each sample is held once. A length
    // mismatch within a pair stops here.
    diffs.emplace_back(Channel(std::move(ref.channels[i]), ref.sample_rate, ref_mapping),
                       Channel(std::move(cut.channels[i]), cut.sample_rate, cut_mapping), config);
  }
  // Zero jobs also takes the single-pass path.
  if (jobs <= 1) {
    evaluate_in_order(diffs, config, ignored_ref, ignored_cut, progress);
  } else {
    evaluate_on_threads(diffs, config, ignored_ref, ignored_cut, progress, jobs);
  }
  // Because this check runs after evaluation, a length mismatch across channels stops only once
  // the loudness work is done.
  check_lengths_agree(diffs);
  return diffs;
}

std::vector<SegmentData> segment_data(const std::vector<ChannelDiff>& diffs) {
  std::vector<SegmentData> data;
  data.reserve(diffs.size());
  for (const ChannelDiff& diff : diffs) {
    // Copies the MLD list and both matrices, so the result does not depend on diffs staying alive.
    data.push_back({diff.mld.segment_mld, diff.ref_channel.loudness, diff.cut_channel.loudness});
  }
  return data;
}

}  // namespace sonivex
