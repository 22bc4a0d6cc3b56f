#include "src/channel_pairs.h"

#include "src/fatal.h"

namespace sonivex {

namespace {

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

}  // namespace

std::vector<ChannelDiff> build_channel_diffs(const WavData& ref, const WavData& cut,
                                             const SharedTsmMapping& ref_mapping,
                                             const SharedTsmMapping& cut_mapping,
                                             const Config& config, RangeTracker& ignored_ref,
                                             RangeTracker& ignored_cut,
                                             const LoudnessProgress& progress) {
  std::vector<ChannelDiff> diffs;
  diffs.reserve(config.channels);
  for (uint16_t i = 0; i < config.channels; ++i) {
    diffs.push_back(ChannelDiff::from_wavs(i, ref, cut, ref_mapping, cut_mapping, config));
  }
  for (uint16_t i = 0; i < config.channels; ++i) {
    std::function<void(LoudnessSide)> before_loudness;
    if (progress) {
      before_loudness = [&progress, i, &config](LoudnessSide side) {
        progress(LoudnessStep{i, config.channels, side});
      };
    }
    diffs[i].evaluate(ignored_ref, ignored_cut, before_loudness);
  }
  check_lengths_agree(diffs);
  return diffs;
}

std::vector<SegmentData> segment_data(const std::vector<ChannelDiff>& diffs) {
  std::vector<SegmentData> data;
  data.reserve(diffs.size());
  for (const ChannelDiff& diff : diffs) {
    data.push_back({diff.mld.segment_mld, diff.ref_channel.loudness, diff.cut_channel.loudness});
  }
  return data;
}

}  // namespace sonivex
