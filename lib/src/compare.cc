// The comparison pipeline: read -> set up -> evaluate -> report.
#include "sonivex/compare.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <utility>
#include <variant>

#include "lib/src/check.h"
#include "lib/src/compare_paths.h"
#include "lib/src/comparison_detail.h"
#include "lib/src/evaluation.h"
#include "lib/src/report.h"
#include "lib/src/stream_evaluation.h"
#include "lib/src/trace_inputs.h"
#include "lib/src/wav.h"
#include "lib/src/wav_diff.h"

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
void tell_segments(SegmentObserver* observer, const Evaluation& evaluation,
                   const ComparisonDetail& detail) {
  if (observer == nullptr) return;
  const uint16_t channels = static_cast<uint16_t>(evaluation.channels.size());
  size_t segments = channels == 0 ? 0 : SIZE_MAX;
  for (const ChannelEvaluation& channel : evaluation.channels) {
    segments = std::min(segments, channel.mld.segment_mld.size());
  }
  observer->begin(segments, channels, detail);
  std::vector<std::optional<float>> values(channels);
  for (size_t k = 0; k < segments; ++k) {
    for (uint16_t c = 0; c < channels; ++c) values[c] = evaluation.channels[c].mld.segment_mld[k];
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
  return comparison;
}

Result<Comparison> compare_wavs(WavData ref, WavData cut, const CompareOptions& options) {
  SONIVEX_ASSIGN_OR_RETURN(
      const TraceMappings mappings,
      obtain_mappings(options, TracedWav{ref.sample_rate, ref.len()},
                      TracedWav{cut.sample_rate, cut.len()}));
  SONIVEX_ASSIGN_OR_RETURN(WavDiff diff, WavDiff::create(std::move(ref), std::move(cut),
                                                         setup_options(options, mappings)));
  const EvaluationOptions evaluation_options{options.jobs, options.progress};
  return finish_comparison(diff.setup, diff.ref.sample_rate, diff.cut.sample_rate, options,
                           [&](bool, const ComparisonDetail& detail) -> Result<Evaluation> {
                             SONIVEX_ASSIGN_OR_RETURN(
                                 Evaluation evaluation,
                                 evaluate(diff.setup, std::move(diff.ref), std::move(diff.cut),
                                          evaluation_options));
                             tell_segments(options.segment_observer, evaluation, detail);
                             return evaluation;
                           });
}

SideLayout side_layout(const WavLayout& layout) {
  return SideLayout{layout.sample_rate, layout.channels, layout.bits_per_sample,
                    layout.sample_format, layout.frames * layout.channels};
}

}  // namespace

namespace {
Result<Comparison> compare_open_files(const CompareOptions& options, WavBlockReader& ref,
                                      WavBlockReader& cut, size_t block_frames,
                                      uint16_t channels_per_group);
}  // namespace

// The files are read in blocks (stream_evaluation.h): the header of each
// first, with the checks of reading it whole, then the traces, the set-up
// (whose bit-exactness pass reads both files side by side), and the passes
// of the evaluation.
Result<Comparison> compare_files(const CompareOptions& options) {
  return compare_files_in_blocks(options, kDefaultBlockFrames);
}

Result<Comparison> compare_files_in_blocks(const CompareOptions& options, size_t block_frames,
                                           uint16_t channels_per_group) {
  InputObserver* const observer = options.input_observer;
  Result<WavBlockReader> ref = WavBlockReader::open(options.ref_wav, {observer, InputFile::kRefWav});
  if (!ref.ok()) return ref.status().about(InputFile::kRefWav);
  Result<WavBlockReader> cut =
      WavBlockReader::open(options.cut_wav, {observer, InputFile::kCutWav});
  if (!cut.ok()) {
    ref->tell_rest();
    return cut.status().about(InputFile::kCutWav);
  }
  Result<Comparison> comparison = compare_open_files(options, *ref, *cut, block_frames, channels_per_group);
  if (!comparison.ok() && comparison.status().kind() == StatusKind::kFatal) {
    // A pass that failed on a file: that file is at fault.
    if (ref->failed()) comparison = comparison.status().about(InputFile::kRefWav);
    if (cut->failed()) comparison = comparison.status().about(InputFile::kCutWav);
  }
  // Whatever the outcome, the observer learns the rest of each file that can
  // be read: the bytes the passes did not need, read once here.
  ref->tell_rest();
  cut->tell_rest();
  return comparison;
}

namespace {

Result<Comparison> compare_open_files(const CompareOptions& options, WavBlockReader& ref,
                                      WavBlockReader& cut, size_t block_frames,
                                      uint16_t channels_per_group) {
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
  return finish_comparison(setup, ref_layout.sample_rate, cut_layout.sample_rate, options,
                           [&](bool statistics, const ComparisonDetail& detail) {
                             StreamOptions stream_options;
                             stream_options.evaluation = {options.jobs, options.progress};
                             stream_options.keep_segment_mld = options.keep_segment_mld;
                             stream_options.statistics = statistics;
                             stream_options.block_frames = block_frames;
                             stream_options.channels_per_group = channels_per_group;
                             stream_options.observer = options.segment_observer;
                             stream_options.detail = &detail;
                             return evaluate_in_blocks(setup, ref, cut, stream_options);
                           });
}

}  // namespace

Result<Comparison> compare_whole_files(const CompareOptions& options) {
  Result<WavData> ref = WavData::read(options.ref_wav);
  if (!ref.ok()) return ref.status().about(InputFile::kRefWav);
  Result<WavData> cut = WavData::read(options.cut_wav);
  if (!cut.ok()) return cut.status().about(InputFile::kCutWav);
  return compare_wavs(std::move(*ref), std::move(*cut), options);
}

Result<Comparison> compare_samples(AudioBuffer ref, AudioBuffer cut,
                                   const CompareOptions& options) {
  if (ref.channels == 0 || cut.channels == 0 || ref.samples.size() % ref.channels != 0 ||
      cut.samples.size() % cut.channels != 0) {
    return Status::fatal("samples in memory: the sample count must be a multiple of a "
                         "channel count of at least 1");
  }
  return compare_wavs(wav_of(std::move(ref)), wav_of(std::move(cut)), options);
}

}  // namespace sonivex
