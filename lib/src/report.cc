#include "lib/src/report.h"

#include <cmath>

#include "lib/src/fatal.h"
#include "lib/src/wav_diff.h"

namespace sonivex {

float Report::overall_mld() const {
  float overall = 0.0f;
  for (size_t i = 0; i < channels.size(); ++i) {
    const float max = channels[i].mld ? channels[i].mld->max : 0.0f;
    if (std::isnan(max)) return max;
    if (i == 0 || max > overall) overall = max;
  }
  return overall;
}

namespace {

Lengths lengths_of(const WavDiff& diff) {
  const TsmMapping* ref = diff.ref_mapping().get();
  const TsmMapping* cut = diff.cut_mapping().get();
  // Only the side under test may be time-scaled on its own.
  check(!(ref && !cut), "not implemented");
  if (!cut) return PlainLengths{diff.ref_len(), diff.cut_len()};
  if (!ref) {
    return CutMappedLengths{diff.ref_len(), diff.cut_len(), cut->len_pre_tsm(), cut->len_post_tsm()};
  }
  return BothMappedLengths{diff.ref_len(),       diff.cut_len(),        ref->len_pre_tsm(),
                           ref->len_post_tsm(), cut->len_pre_tsm(), cut->len_post_tsm()};
}

ChannelReport channel_report(const ChannelDiff& pair, const WavDiff& diff) {
  const ChannelStatistics stats = pair.statistics(diff.ignored_ref(), diff.ignored_cut());
  ChannelReport ch;
  ch.is_bit_exact = stats.is_bit_exact;
  ch.ref_zero_only = stats.ref_zero_only;
  ch.cut_zero_only = stats.cut_zero_only;
  ch.non_be_frames = stats.non_be_frames;
  ch.first_diff = stats.first_diff;
  ch.clippings_ref = stats.clippings_ref;
  ch.clippings_cut = stats.clippings_cut;
  ch.wrap_arounds_ref = stats.wrap_arounds_ref;
  ch.wrap_arounds_cut = stats.wrap_arounds_cut;
  ch.wrt_ref = stats.wrt_ref;
  const MldResults& m = pair.mld;
  ch.mld = MldResult{m.max, m.avg, m.louder_pct(), m.quieter_pct(), m.max_range_ref, m.max_range_cut};
  return ch;
}

}  // namespace

Report build_report(WavDiff& diff) {
  Report report;
  report.lengths = lengths_of(diff);
  const std::vector<ChannelDiff>& pairs = diff.channel_diffs();
  // Read after the evaluation, which may have extended them.
  report.ignored_ref = diff.ignored_ref().ranges();
  report.ignored_cut = diff.ignored_cut().ranges();
  report.channels.reserve(pairs.size());
  for (const ChannelDiff& pair : pairs) report.channels.push_back(channel_report(pair, diff));
  report.config = diff.config();
  report.bit_exact = diff.bit_exact();
  return report;
}

Report build_bit_exact_report(const WavDiff& diff) {
  check(diff.bit_exact(), "assertion failed: diff.bit_exact()");
  Report report;
  report.lengths = lengths_of(diff);
  report.ignored_ref = diff.ignored_ref().ranges();
  report.ignored_cut = diff.ignored_cut().ranges();
  report.config = diff.config();
  ChannelReport channel;
  channel.is_bit_exact = true;
  report.channels.assign(diff.config().channels, channel);
  report.bit_exact = true;
  return report;
}

}  // namespace sonivex
