// The steps of a comparison around its evaluation, shared by every way the
// samples are read: the set-up's options, and from a set-up comparison to
// the result (the bit-exact shortcut, the evaluation, the report).
#ifndef SONIVEX_LIB_COMPARE_PIPELINE_H_
#define SONIVEX_LIB_COMPARE_PIPELINE_H_

#include <cstdint>
#include <functional>

#include "lib/src/evaluation.h"
#include "lib/src/trace_inputs.h"
#include "lib/src/wav_diff.h"
#include "sonivex/compare.h"
#include "sonivex/comparison_detail.h"
#include "sonivex/status.h"

namespace sonivex {

/// The evaluation of a set-up comparison, however the samples are read;
/// told whether the statistics are wanted, and the detail a segment
/// observer is given.
using Evaluate =
    std::function<Result<Evaluation>(bool statistics, const ComparisonDetail& detail)>;

/// The set-up's settings from the options and the traces' mappings.
WavDiffOptions setup_options(const CompareOptions& options, const TraceMappings& mappings);

/// From a set-up comparison to the result: bit-exact files without the
/// loudness model unless asked, else `evaluate` and the report.
Result<Comparison> finish_comparison(const ComparisonSetup& setup, uint32_t ref_sample_rate,
                                     uint32_t cut_sample_rate, const CompareOptions& options,
                                     const Evaluate& evaluate);

}  // namespace sonivex

#endif  // SONIVEX_LIB_COMPARE_PIPELINE_H_
