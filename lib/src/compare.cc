// The comparison pipeline: read -> set up -> evaluate -> report. Files and
// samples in memory take one path: both are read in blocks by a
// WavBlockReader (samples in memory are its source as they are) and
// evaluated by the streamed evaluation.
#include "sonivex/compare.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <variant>

#include "lib/src/check.h"
#include "lib/src/compare_paths.h"
#include "lib/src/compare_pipeline.h"
#include "lib/src/excerpt_reader.h"
#include "lib/src/report.h"
#include "lib/src/stream_evaluation.h"
#include "lib/src/trace_inputs.h"
#include "lib/src/wav.h"
#include "lib/src/wav_diff.h"
#include "sonivex/comparison_detail.h"
#include "sonivex/option_rules.h"

namespace sonivex {

namespace {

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

SideLayout side_layout(const WavLayout& layout) {
  return SideLayout{layout.sample_rate, layout.channels, layout.bits_per_sample,
                    layout.sample_format, layout.frames * layout.channels};
}

// Both sides read in blocks: the traces, the set-up (whose bit-exactness
// pass reads both side by side), the passes of the evaluation, and at the
// end the check that neither file changed during the last pass.
Result<Comparison> compare_readers(WavBlockReader& ref, WavBlockReader& cut,
                                   const CompareOptions& options, size_t block_frames,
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
  // The results are those of the files as they were opened: neither was
  // written to or replaced during the last pass either.
  if (Status status = ref.check_unchanged(); !status.ok()) {
    return std::move(status).about(InputFile::kRefWav);
  }
  if (Status status = cut.check_unchanged(); !status.ok()) {
    return std::move(status).about(InputFile::kCutWav);
  }
  return comparison;
}

WavData wav_of(AudioBuffer buffer) {
  WavData wav;
  wav.samples = std::move(buffer.samples);
  wav.sample_rate = buffer.sample_rate;
  wav.channels = buffer.channels;
  wav.bits_per_sample = buffer.bits_per_sample;
  wav.sample_format = buffer.is_float ? SampleFormat::kFloat : SampleFormat::kInt;
  return wav;
}

}  // namespace

WavDiffOptions setup_options(const CompareOptions& options, const TraceMappings& mappings) {
  WavDiffOptions setup_options;
  setup_options.ref_mapping = mappings.ref;
  setup_options.cut_mapping = mappings.cut;
  setup_options.frame_size_ms = options.frame_size_ms;
  setup_options.playback_level = options.playback_level;
  setup_options.ignore_scaled = options.ignore_scaled;
  return setup_options;
}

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

// The files are read in blocks (stream_evaluation.h): the header of each
// first, with the checks of reading it whole, then the traces, the set-up
// and the passes of the evaluation.
Result<Comparison> compare_files(const CompareOptions& options) {
  SONIVEX_RETURN_IF_ERROR(validate_compare_options(options));
  return compare_files_in_blocks(options, kDefaultBlockFrames);
}

Result<Comparison> compare_files_in_blocks(const CompareOptions& options, size_t block_frames,
                                           uint16_t channels_per_group) {
  InputObserver* const observer = options.input_observer;
  Result<WavBlockReader> ref =
      WavBlockReader::open(options.ref_wav, {observer, InputFile::kRefWav});
  if (!ref.ok()) return ref.status().about(InputFile::kRefWav);
  Result<WavBlockReader> cut =
      WavBlockReader::open(options.cut_wav, {observer, InputFile::kCutWav});
  if (!cut.ok()) {
    ref->tell_rest();
    return cut.status().about(InputFile::kCutWav);
  }
  Result<Comparison> comparison =
      compare_readers(*ref, *cut, options, block_frames, channels_per_group);
  if (!comparison.ok() && comparison.status().kind() == StatusKind::kFatal &&
      !comparison.status().input()) {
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

Result<Comparison> compare_samples(AudioBuffer ref, AudioBuffer cut,
                                   const CompareOptions& options) {
  SONIVEX_RETURN_IF_ERROR(validate_compare_options(options));
  if (ref.channels == 0 || cut.channels == 0 || ref.samples.size() % ref.channels != 0 ||
      cut.samples.size() % cut.channels != 0) {
    return Status::fatal("samples in memory: the sample count must be a multiple of a "
                         "channel count of at least 1");
  }
  WavBlockReader ref_reader = WavBlockReader::of_samples(wav_of(std::move(ref)));
  WavBlockReader cut_reader = WavBlockReader::of_samples(wav_of(std::move(cut)));
  return compare_readers(ref_reader, cut_reader, options, kDefaultBlockFrames,
                         kChannelsPerGroup);
}

}  // namespace sonivex
