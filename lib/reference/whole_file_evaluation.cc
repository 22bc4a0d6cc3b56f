/*
 * Evaluates a set-up comparison in memory. It splits both files into per-channel vectors and pairs
 * them, each side with its shared mapping. Next it computes each side's loudness, one item at a
 * time or on several threads, then each pair's MLD in channel order, which may grow the ignored
 * regions. Only then does it take each pair's statistics against the final regions. The trackers
 * start as copies of the set-up's and are shared by every pair, so the statistics have to wait
 * until every MLD has run.
 */
#include "lib/reference/whole_file_evaluation.h"

#include <utility>

#include "lib/src/check.h"
#include "lib/reference/channel_diff.h"
#include "lib/src/parallel_items.h"

namespace sonivex {

namespace {

// One file split into its channels; the interleaved samples are released
// right away, so that the channels hold the only copy.
std::vector<std::vector<float>> take_channels(WavData wav) {
  std::vector<std::vector<float>> channels = wav.split_channels();
  // Swapping with an empty vector releases the capacity, which clear() need not do, so the
  // per-channel vectors hold the only copy.
  std::vector<float>().swap(wav.samples);
  return channels;
}

Result<std::vector<ChannelDiff>> build_pairs(const ComparisonSetup& setup, WavData ref,
                                             WavData cut) {
  const Config& config = setup.config;
  const uint32_t ref_rate = ref.sample_rate;
  const uint32_t cut_rate = cut.sample_rate;
  // Both files hold config.channels channels (checked when the comparison
  // was set up).
  SONIVEX_RETURN_IF_ERROR(check(config.channels <= ref.channels && config.channels <= cut.channels,
                                "assertion failed: i < channels"));
  std::vector<std::vector<float>> ref_channels = take_channels(std::move(ref));
  std::vector<std::vector<float>> cut_channels = take_channels(std::move(cut));
  std::vector<ChannelDiff> pairs;
  pairs.reserve(config.channels);
  for (uint16_t i = 0; i < config.channels; ++i) {
    SONIVEX_ASSIGN_OR_RETURN(
        Channel ref_channel,
        Channel::create(std::move(ref_channels[i]), ref_rate, setup.ref_mapping));
    SONIVEX_ASSIGN_OR_RETURN(
        Channel cut_channel,
        Channel::create(std::move(cut_channels[i]), cut_rate, setup.cut_mapping));
    SONIVEX_ASSIGN_OR_RETURN(
        ChannelDiff pair,
        ChannelDiff::create(std::move(ref_channel), std::move(cut_channel), config));
    pairs.push_back(std::move(pair));
  }
  return pairs;
}

// Per side, every pair must agree with the first on both lengths; an empty list passes.
Status check_lengths_agree(const std::vector<ChannelDiff>& pairs) {
  if (pairs.empty()) return Status();
  const ChannelDiff& first = pairs.front();
  for (const ChannelDiff& pair : pairs) {
    SONIVEX_RETURN_IF_ERROR(check(
        pair.ref_channel.len_pre_tsm() == first.ref_channel.len_pre_tsm(),
        "assertion failed: diff.ref_channel.len_pre_tsm() == first.ref_channel.len_pre_tsm()"));
    SONIVEX_RETURN_IF_ERROR(check(
        pair.ref_channel.len_post_tsm() == first.ref_channel.len_post_tsm(),
        "assertion failed: diff.ref_channel.len_post_tsm() == first.ref_channel.len_post_tsm()"));
    SONIVEX_RETURN_IF_ERROR(check(
        pair.cut_channel.len_pre_tsm() == first.cut_channel.len_pre_tsm(),
        "assertion failed: diff.cut_channel.len_pre_tsm() == first.cut_channel.len_pre_tsm()"));
    SONIVEX_RETURN_IF_ERROR(check(
        pair.cut_channel.len_post_tsm() == first.cut_channel.len_post_tsm(),
        "assertion failed: diff.cut_channel.len_post_tsm() == first.cut_channel.len_post_tsm()"));
  }
  return Status();
}

// Step 2·c is channel c's reference side, step 2·c + 1 its cut side.
LoudnessStep step_of_item(size_t item, uint16_t channels) {
  // With 2 channels, items 0 to 3 are ref 0, cut 0, ref 1, cut 1; item 3 gives channel 1, cut
  // side.
  return LoudnessStep{static_cast<uint16_t>(item / 2), channels,
                      item % 2 == 0 ? LoudnessSide::kRef : LoudnessSide::kCut};
}

// Every pair's MLD in channel order, each pair's matrices computed right
// before it on one thread, or all matrices first on several.
Result<std::vector<SegmentedMld>> evaluate_loudness(std::vector<ChannelDiff>& pairs,
                                                    const EvaluationOptions& options,
                                                    Evaluation& evaluation) {
  const uint16_t channels = static_cast<uint16_t>(pairs.size());
  const auto compute = [&pairs, channels](size_t item) {
    const LoudnessStep step = step_of_item(item, channels);
    return pairs[step.channel].compute_loudness(step.side);
  };
  // Announces each item as it starts, and is set only when progress is wanted.
  std::function<void(size_t)> started;
  if (options.progress) {
    started = [&options, channels](size_t item) { options.progress(step_of_item(item, channels)); };
  }
  std::vector<SegmentedMld> results;
  results.reserve(pairs.size());
  // With several jobs, all 2·channels matrices are done before any MLD; each item writes only its
  // own side's Channel.
  if (options.jobs > 1) {
    SONIVEX_RETURN_IF_ERROR(
        run_parallel_items(size_t{channels} * 2, options.jobs, compute, started));
  }
  // The MLD runs in channel order on this thread in either mode, since it writes the shared
  // ignored-region trackers; with one job, each pair's two matrices are computed just before its
  // MLD.
  for (uint16_t i = 0; i < channels; ++i) {
    if (options.jobs <= 1) {
      for (size_t item = 2 * size_t{i}; item < 2 * size_t{i} + 2; ++item) {
        if (started) started(item);
        SONIVEX_RETURN_IF_ERROR(compute(item));
      }
    }
    SONIVEX_ASSIGN_OR_RETURN(SegmentedMld mld,
                             pairs[i].evaluate_mld(evaluation.ignored_ref, evaluation.ignored_cut));
    results.push_back(std::move(mld));
  }
  return results;
}

}  // namespace

Result<Evaluation> evaluate(const ComparisonSetup& setup, WavData ref, WavData cut,
                            const EvaluationOptions& options) {
  SONIVEX_ASSIGN_OR_RETURN(std::vector<ChannelDiff> pairs,
                           build_pairs(setup, std::move(ref), std::move(cut)));
  Evaluation evaluation;
  // These copies start from the set-up's regions, and the MLD steps add to them.
  evaluation.ignored_ref = setup.ignored_ref;
  evaluation.ignored_cut = setup.ignored_cut;
  SONIVEX_ASSIGN_OR_RETURN(std::vector<SegmentedMld> mlds,
                           evaluate_loudness(pairs, options, evaluation));
  SONIVEX_RETURN_IF_ERROR(check_lengths_agree(pairs));
  evaluation.channels.reserve(pairs.size());
  for (size_t i = 0; i < pairs.size(); ++i) {
    // The statistics run only after every MLD, so each channel sees regions added by any channel.
    SONIVEX_ASSIGN_OR_RETURN(ChannelStatistics statistics,
                             pairs[i].statistics(evaluation.ignored_ref, evaluation.ignored_cut));
    evaluation.channels.push_back({std::move(mlds[i]), statistics});
  }
  return evaluation;
}

}  // namespace sonivex
