/*
 * Fills the Report from a set-up comparison and, when there is one, its evaluation. build_report
 * copies the lengths, each side's final ignored ranges, each channel's statistics with a summary
 * of its segmented MLD, and the configuration. build_bit_exact_report takes the evaluation's
 * ignored ranges when given, else the set-up's, with default channel entries. overall_mld reduces
 * the channels' maxima.
 */
#include "lib/src/report.h"

#include <cmath>

namespace sonivex {

float Report::overall_mld() const {
  float overall = 0.0f;
  for (size_t i = 0; i < channels.size(); ++i) {
    // A channel without an MLD counts as 0. A NaN maximum is returned at once, since NaN > overall
    // is always false and it would otherwise be lost.
    const float max = channels[i].mld ? channels[i].mld->max : 0.0f;
    if (std::isnan(max)) return max;
    // i == 0 seeds the result from the first channel; with no channels it stays 0.
    if (i == 0 || max > overall) overall = max;
  }
  return overall;
}

namespace {

MldSummary summary_of(const SegmentedMld& m) {
  return MldSummary{m.max,         m.avg,           m.louder_pct(),
                    m.quieter_pct(), m.max_range_ref, m.max_range_cut};
}

}  // namespace

Report build_report(const ComparisonSetup& setup, const Evaluation& evaluation) {
  Report report;
  report.lengths = setup.lengths();
  report.ignored_ref = evaluation.ignored_ref.ranges();
  report.ignored_cut = evaluation.ignored_cut.ranges();
  report.channels.reserve(evaluation.channels.size());
  for (const ChannelEvaluation& channel : evaluation.channels) {
    report.channels.push_back({channel.statistics, summary_of(channel.mld)});
  }
  report.config = setup.config;
  report.bit_exact = setup.bit_exact;
  return report;
}

Report build_bit_exact_report(const ComparisonSetup& setup, const Evaluation* evaluation) {
  Report report;
  report.lengths = setup.lengths();
  const RangeTracker& ignored_ref = evaluation ? evaluation->ignored_ref : setup.ignored_ref;
  const RangeTracker& ignored_cut = evaluation ? evaluation->ignored_cut : setup.ignored_cut;
  report.ignored_ref = ignored_ref.ranges();
  report.ignored_cut = ignored_cut.ranges();
  report.config = setup.config;
  report.channels.assign(setup.config.channels, ChannelReport{});
  report.bit_exact = true;
  return report;
}

}  // namespace sonivex
