// The comparison pipeline: read -> set up -> evaluate -> report.
#include "sonivex/compare.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <utility>
#include <variant>

#include "lib/src/band_collector.h"
#include "lib/src/check.h"
#include "lib/src/compare_paths.h"
#include "lib/src/evaluation.h"
#include "lib/src/excerpt_reader.h"
#include "lib/src/plot_columns.h"
#include "lib/src/segmented_mld.h"
#include "lib/src/report.h"
#include "lib/src/stream_evaluation.h"
#include "lib/src/trace_inputs.h"
#include "lib/src/wav.h"
#include "lib/src/wav_diff.h"
#include "sonivex/loudness.h"
#include "sonivex/comparison_detail.h"
#include "sonivex/option_rules.h"

namespace sonivex {

namespace {

WavData wav_of(AudioBuffer buffer) {
  WavData wav;
  wav.samples = std::move(buffer.samples);
  wav.sample_rate = buffer.sample_rate;
  wav.channels = buffer.channels;
  wav.bits_per_sample = buffer.bits_per_sample;
  wav.sample_format = buffer.is_float ? SampleFormat::kFloat : SampleFormat::kInt;
  return wav;
}

// What accepts files that differ: the threshold (a NaN never passes), then
// --no-fail.
Acceptance acceptance(const CompareOptions& options, float overall_mld) {
  if (options.mld_max && overall_mld <= *options.mld_max) return Acceptance::kMldMax;
  if (options.no_fail) return Acceptance::kNoFail;
  return Acceptance::kNone;
}

std::vector<SegmentMldList> segment_lists(Evaluation& evaluation) {
  std::vector<SegmentMldList> lists;
  lists.reserve(evaluation.channels.size());
  for (ChannelEvaluation& channel : evaluation.channels) {
    lists.push_back(std::move(channel.mld.segment_mld));
  }
  return lists;
}

WavDiffOptions setup_options(const CompareOptions& options, const TraceMappings& mappings) {
  WavDiffOptions setup_options;
  setup_options.ref_mapping = mappings.ref;
  setup_options.cut_mapping = mappings.cut;
  setup_options.frame_size_ms = options.frame_size_ms;
  setup_options.playback_level = options.playback_level;
  setup_options.ignore_scaled = options.ignore_scaled;
  return setup_options;
}

// The evaluation of a set-up comparison, however the samples are read; told
// whether the statistics are wanted, and the detail a segment observer is
// given.
using Evaluate =
    std::function<Result<Evaluation>(bool statistics, const ComparisonDetail& detail)>;

// Tells the observer every segment of an evaluation finished before it is
// told anything: the whole-file path.
// With `bands`, each evaluated segment's band differences come first.
void tell_segments(SegmentObserver* observer, const Evaluation& evaluation,
                   const ComparisonDetail& detail, const BandCollector* bands) {
  if (observer == nullptr) return;
  const uint16_t channels = static_cast<uint16_t>(evaluation.channels.size());
  size_t segments = channels == 0 ? 0 : SIZE_MAX;
  for (const ChannelEvaluation& channel : evaluation.channels) {
    segments = std::min(segments, channel.mld.segment_mld.size());
  }
  observer->begin(segments, channels, detail);
  std::vector<std::optional<float>> values(channels);
  std::vector<uint64_t> evaluated(channels, 0);
  for (size_t k = 0; k < segments; ++k) {
    for (uint16_t c = 0; c < channels; ++c) {
      values[c] = evaluation.channels[c].mld.segment_mld[k];
      if (bands && values[c]) observer->segment_bands(k, c, bands->kept_diffs(c, evaluated[c]++));
    }
    observer->segment(k, values);
  }
}

// From a set-up comparison to the result: the bit-exact shortcut, the
// evaluation and the report.
Result<Comparison> finish_comparison(const ComparisonSetup& setup, uint32_t ref_sample_rate,
                                     uint32_t cut_sample_rate, const CompareOptions& options,
                                     const Evaluate& evaluate) {
  auto detail = std::make_shared<ComparisonDetail>();
  detail->ref_mapping = setup.ref_mapping;
  detail->cut_mapping = setup.cut_mapping;
  detail->ref_sample_rate = ref_sample_rate;
  detail->cut_sample_rate = cut_sample_rate;
  detail->cut_len = std::visit([](const auto& l) { return l.cut; }, setup.lengths());

  Comparison comparison;
  comparison.detail = std::move(detail);
  const bool evaluate_loudness = !setup.bit_exact || options.evaluate_bit_exact;
  if (!evaluate_loudness) {
    comparison.report = build_bit_exact_report(setup, nullptr);
    return comparison;
  }

  SONIVEX_ASSIGN_OR_RETURN(Evaluation evaluation, evaluate(!setup.bit_exact, *comparison.detail));
  comparison.loudness_evaluated = true;
  if (setup.bit_exact) {
    comparison.report = build_bit_exact_report(setup, &evaluation);
  } else {
    comparison.report = build_report(setup, evaluation);
    comparison.overall_mld = comparison.report.overall_mld();
    comparison.accepted_by = acceptance(options, comparison.overall_mld);
    comparison.exit_status = comparison.accepted_by == Acceptance::kNone ? 1 : 0;
  }
  if (options.keep_segment_mld) comparison.segment_mld = segment_lists(evaluation);
  comparison.bands = std::move(evaluation.bands);
  return comparison;
}

// The files as read, for the excerpts (the set-up and the evaluation take
// the samples over).
struct KeptFiles {
  WavData ref;
  WavData cut;
};

Result<Comparison> compare_wavs(WavData ref, WavData cut, const CompareOptions& options) {
  std::optional<KeptFiles> kept;
  if (options.excerpts) kept = KeptFiles{ref, cut};
  SONIVEX_ASSIGN_OR_RETURN(
      const TraceMappings mappings,
      obtain_mappings(options, TracedWav{ref.sample_rate, ref.len()},
                      TracedWav{cut.sample_rate, cut.len()}));
  SONIVEX_ASSIGN_OR_RETURN(WavDiff diff, WavDiff::create(std::move(ref), std::move(cut),
                                                         setup_options(options, mappings)));
  // The segments are told once all are known, their band differences with
  // them: those are kept until then.
  std::optional<BandCollector> bands;
  if (options.band_figures) {
    bands.emplace(diff.setup.config.channels, kLoudnessBands, nullptr,
                  /*keep_diffs=*/options.segment_observer != nullptr);
    const ComparisonSetup& s = diff.setup;
    const auto pre_tsm = [&s](const SharedTsmMapping& mapping, LoudnessSide side) {
      return mapping ? mapping->len_pre_tsm() : s.compared_len(side);
    };
    bands->set_map_columns(
        mld_segment_count(pre_tsm(s.ref_mapping, LoudnessSide::kRef),
                          pre_tsm(s.cut_mapping, LoudnessSide::kCut), s.cut_mapping != nullptr),
        unscaled_seconds(s.cut_mapping.get(),
                         std::visit([](const auto& l) { return l.cut; }, s.lengths()),
                         diff.cut.sample_rate));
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
                             if (bands) evaluation.bands = bands->finish();
                             tell_segments(options.segment_observer, evaluation, detail,
                                           bands ? &*bands : nullptr);
                             return evaluation;
                           }));
  if (kept && comparison.loudness_evaluated && !comparison.report.bit_exact) {
    Excerpts excerpts = place_excerpts(comparison.report, *comparison.detail, kept->ref.len(),
                                       kept->cut.len());
    take_excerpts(kept->ref, kept->cut, excerpts);
    comparison.excerpts = std::move(excerpts);
  }
  return comparison;
}

SideLayout side_layout(const WavLayout& layout) {
  return SideLayout{layout.sample_rate, layout.channels, layout.bits_per_sample,
                    layout.sample_format, layout.frames * layout.channels};
}

}  // namespace

// The files are read in blocks (stream_evaluation.h): the header of each
// first, with the checks of reading it whole, then the traces, the set-up
// (whose bit-exactness pass reads both files side by side), and the passes
// of the evaluation.
Result<Comparison> compare_files(const CompareOptions& options) {
  SONIVEX_RETURN_IF_ERROR(validate_compare_options(options));
  return compare_files_in_blocks(options, kDefaultBlockFrames);
}

Result<Comparison> compare_files_in_blocks(const CompareOptions& options, size_t block_frames,
                                           uint16_t channels_per_group) {
  SONIVEX_ASSIGN_OR_RETURN(WavBlockReader ref, WavBlockReader::open(options.ref_wav));
  SONIVEX_ASSIGN_OR_RETURN(WavBlockReader cut, WavBlockReader::open(options.cut_wav));
  const WavLayout& ref_layout = ref.layout();
  const WavLayout& cut_layout = cut.layout();
  SONIVEX_ASSIGN_OR_RETURN(
      const TraceMappings mappings,
      obtain_mappings(options, TracedWav{ref_layout.sample_rate, ref_layout.frames},
                      TracedWav{cut_layout.sample_rate, cut_layout.frames}));
  SONIVEX_ASSIGN_OR_RETURN(
      const ComparisonSetup setup,
      set_up_comparison(side_layout(ref_layout), side_layout(cut_layout),
                        setup_options(options, mappings),
                        [&]() { return samples_equal_in_blocks(ref, cut, block_frames); }));
  SONIVEX_ASSIGN_OR_RETURN(
      Comparison comparison,
      finish_comparison(setup, ref_layout.sample_rate, cut_layout.sample_rate, options,
                           [&](bool statistics, const ComparisonDetail& detail) {
                             StreamOptions stream_options;
                             stream_options.evaluation = {options.jobs, options.progress};
                             stream_options.keep_segment_mld = options.keep_segment_mld;
                             stream_options.statistics = statistics;
                             stream_options.band_figures = options.band_figures;
                             stream_options.block_frames = block_frames;
                             stream_options.channels_per_group = channels_per_group;
                             stream_options.observer = options.segment_observer;
                             stream_options.detail = &detail;
                             return evaluate_in_blocks(setup, ref, cut, stream_options);
                           }));
  if (options.excerpts && comparison.loudness_evaluated && !comparison.report.bit_exact) {
    Excerpts excerpts = place_excerpts(comparison.report, *comparison.detail, ref_layout.frames,
                                       cut_layout.frames);
    SONIVEX_RETURN_IF_ERROR(read_excerpts(ref, cut, block_frames, excerpts));
    comparison.excerpts = std::move(excerpts);
  }
  return comparison;
}

Result<Comparison> compare_whole_files(const CompareOptions& options) {
  SONIVEX_RETURN_IF_ERROR(validate_compare_options(options));
  SONIVEX_ASSIGN_OR_RETURN(WavData ref, WavData::read(options.ref_wav));
  SONIVEX_ASSIGN_OR_RETURN(WavData cut, WavData::read(options.cut_wav));
  return compare_wavs(std::move(ref), std::move(cut), options);
}

Result<Comparison> compare_samples(AudioBuffer ref, AudioBuffer cut,
                                   const CompareOptions& options) {
  SONIVEX_RETURN_IF_ERROR(validate_compare_options(options));
  if (ref.channels == 0 || cut.channels == 0 || ref.samples.size() % ref.channels != 0 ||
      cut.samples.size() % cut.channels != 0) {
    return Status::fatal("samples in memory: the sample count must be a multiple of a "
                         "channel count of at least 1");
  }
  return compare_wavs(wav_of(std::move(ref)), wav_of(std::move(cut)), options);
}

}  // namespace sonivex
