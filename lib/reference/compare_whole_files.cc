/*
 * Runs the whole-file comparison: it validates the options, reads both WAV files, obtains any
 * time-scale mappings and sets the pair up. It then lets finish_comparison call back for the
 * evaluation, which computes everything and feeds the optional band collector and segment
 * observer. The observer hears segments only after the evaluation ends, so the collector keeps
 * band differences only when an observer exists. Copies of both files are kept only for excerpts,
 * because the set-up and the evaluation take the samples over.
 */
#include "lib/reference/compare_whole_files.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "lib/reference/whole_file_evaluation.h"
#include "lib/reference/whole_file_mld.h"
#include "lib/reference/whole_file_setup.h"
#include "lib/src/band_collector.h"
#include "lib/src/check.h"
#include "lib/src/compare_pipeline.h"
#include "lib/src/excerpt_reader.h"
#include "lib/src/plot_columns.h"
#include "lib/src/trace_inputs.h"
#include "lib/src/wav.h"
#include "sonivex/loudness.h"
#include "sonivex/option_rules.h"

namespace sonivex {

namespace {

// Tells the observer every segment of an evaluation finished before it is
// told anything. With `bands`, each evaluated segment's band differences
// come first.
void tell_segments(SegmentObserver* observer, const Evaluation& evaluation,
                   const ComparisonDetail& detail, const BandCollector* bands) {
  if (observer == nullptr) return;
  const uint16_t channels = static_cast<uint16_t>(evaluation.channels.size());
  // The segment count is the shortest channel's, so index k exists in every channel; with no
  // channels it is 0 rather than SIZE_MAX.
  size_t segments = channels == 0 ? 0 : SIZE_MAX;
  for (const ChannelEvaluation& channel : evaluation.channels) {
    segments = std::min(segments, channel.mld.segment_mld.size());
  }
  observer->begin(segments, channels, detail);
  std::vector<std::optional<float>> values(channels);
  // evaluated[c] counts the channel's segments that have a value. The n-th such segment takes the
  // n-th kept band difference, and a segment without a value neither reads nor advances it.
  std::vector<uint64_t> evaluated(channels, 0);
  for (size_t k = 0; k < segments; ++k) {
    for (uint16_t c = 0; c < channels; ++c) {
      values[c] = evaluation.channels[c].mld.segment_mld[k];
      if (bands && values[c]) observer->segment_bands(k, c, bands->kept_diffs(c, evaluated[c]++));
    }
    // All channels' values for segment k go out together, after that segment's band differences.
    observer->segment(k, values);
  }
}

// The band collector of a set-up comparison: the segments are told once all
// are known, their band differences with them, so those are kept until then
// when there is an observer.
BandCollector band_collector(const ComparisonSetup& setup, uint32_t cut_sample_rate,
                             bool keep_diffs) {
  BandCollector bands(setup.config.channels, kLoudnessBands, nullptr, keep_diffs);
  const auto pre_tsm = [&setup](const SharedTsmMapping& mapping, LoudnessSide side) {
    // Without a mapping, a side's unscaled length is its compared length.
    return mapping ? mapping->len_pre_tsm() : setup.compared_len(side);
  };
  bands.set_map_columns(
      mld_segment_count(pre_tsm(setup.ref_mapping, LoudnessSide::kRef),
                        pre_tsm(setup.cut_mapping, LoudnessSide::kCut),
                        setup.cut_mapping != nullptr),
      unscaled_seconds(setup.cut_mapping.get(),
                       std::visit([](const auto& l) { return l.cut; }, setup.lengths()),
                       cut_sample_rate));
  return bands;
}

// The files as read, for the excerpts (the set-up and the evaluation take
// the samples over).
struct KeptFiles {
  WavData ref;
  WavData cut;
};

}  // namespace

Result<Comparison> compare_whole_files(const CompareOptions& options) {
  SONIVEX_RETURN_IF_ERROR(validate_compare_options(options));
  Result<WavData> ref = WavData::read(options.ref_wav);
  // A read failure is tagged with its file, so a report can name the side even when the message
  // does not.
  if (!ref.ok()) return ref.status().about(InputFile::kRefWav);
  Result<WavData> cut = WavData::read(options.cut_wav);
  if (!cut.ok()) return cut.status().about(InputFile::kCutWav);
  std::optional<KeptFiles> kept;
  // The copies are made before both files are moved into WavDiff below; without excerpts nothing
  // is copied.
  if (options.excerpts) kept = KeptFiles{*ref, *cut};
  SONIVEX_ASSIGN_OR_RETURN(
      const TraceMappings mappings,
      obtain_mappings(options, TracedWav{ref->sample_rate, ref->len()},
                      TracedWav{cut->sample_rate, cut->len()}));
  SONIVEX_ASSIGN_OR_RETURN(WavDiff diff, WavDiff::create(std::move(*ref), std::move(*cut),
                                                         setup_options(options, mappings)));
  std::optional<BandCollector> bands;
  if (options.band_figures) {
    // Differences are kept only for an observer, because tell_segments reads them after the
    // evaluation has finished.
    bands.emplace(band_collector(diff.setup, diff.cut.sample_rate,
                                 /*keep_diffs=*/options.segment_observer != nullptr));
  }
  const EvaluationOptions evaluation_options{options.jobs, options.progress,
                                             bands ? &*bands : nullptr};
  SONIVEX_ASSIGN_OR_RETURN(
      Comparison comparison,
      finish_comparison(diff.setup, diff.ref.sample_rate, diff.cut.sample_rate, options,
                        [&](bool, const ComparisonDetail& detail) -> Result<Evaluation> {
                          SONIVEX_ASSIGN_OR_RETURN(
                              Evaluation evaluation,
                              evaluate(diff.setup, std::move(diff.ref), std::move(diff.cut),
                                       evaluation_options));
                          // The evaluation gets the finished band result before the observer hears
                          // any segment.
                          if (bands) evaluation.bands = bands->finish();
                          tell_segments(options.segment_observer, evaluation, detail,
                                        bands ? &*bands : nullptr);
                          return evaluation;
                        }));
  // Excerpts are placed only when loudness was evaluated and the files differ; they are then cut
  // from the kept copies, since the originals were moved away.
  if (kept && comparison.loudness_evaluated && !comparison.report.bit_exact) {
    Excerpts excerpts = place_excerpts(comparison.report, *comparison.detail, kept->ref.len(),
                                       kept->cut.len());
    take_excerpts(kept->ref, kept->cut, excerpts);
    comparison.excerpts = std::move(excerpts);
  }
  return comparison;
}

}  // namespace sonivex
