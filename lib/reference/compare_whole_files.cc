#include "lib/reference/compare_whole_files.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "lib/reference/whole_file_evaluation.h"
#include "lib/reference/whole_file_setup.h"
#include "lib/src/check.h"
#include "lib/src/compare_pipeline.h"
#include "lib/src/trace_inputs.h"
#include "lib/src/wav.h"
#include "sonivex/option_rules.h"

namespace sonivex {

namespace {

// Tells the observer every segment of an evaluation finished before it is
// told anything.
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

}  // namespace

Result<Comparison> compare_whole_files(const CompareOptions& options) {
  SONIVEX_RETURN_IF_ERROR(validate_compare_options(options));
  Result<WavData> ref = WavData::read(options.ref_wav);
  if (!ref.ok()) return ref.status().about(InputFile::kRefWav);
  Result<WavData> cut = WavData::read(options.cut_wav);
  if (!cut.ok()) return cut.status().about(InputFile::kCutWav);
  SONIVEX_ASSIGN_OR_RETURN(
      const TraceMappings mappings,
      obtain_mappings(options, TracedWav{ref->sample_rate, ref->len()},
                      TracedWav{cut->sample_rate, cut->len()}));
  SONIVEX_ASSIGN_OR_RETURN(WavDiff diff, WavDiff::create(std::move(*ref), std::move(*cut),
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

}  // namespace sonivex
