// Evaluating a set-up comparison: every channel pair's loudness on both
// sides, its Maximum Loudness Difference, and then, with the ignored regions
// that all pairs together found, each pair's sample statistics. The result is
// one immutable record; the samples and loudness matrices are released with
// the pairs once it is built.
#ifndef SONIVEX_LIB_EVALUATION_H_
#define SONIVEX_LIB_EVALUATION_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "lib/src/band_collector.h"
#include "lib/src/channel_diff.h"
#include "lib/src/range_tracker.h"
#include "lib/src/segmented_mld.h"
#include "lib/src/wav.h"
#include "lib/src/wav_diff.h"
#include "sonivex/band_figures.h"
#include "sonivex/progress.h"
#include "sonivex/report.h"
#include "sonivex/status.h"

namespace sonivex {

struct EvaluationOptions {
  /// Threads the loudness matrices may be computed on; the results do not
  /// depend on it.
  uint32_t jobs = 1;
  /// Told before each run of the loudness model, on the calling thread, in
  /// step order. May be empty.
  LoudnessProgress progress;
  /// Where each evaluated segment's band values go; may be null.
  BandCollector* bands = nullptr;
};

/// One channel pair's results.
struct ChannelEvaluation {
  SegmentedMld mld;
  ChannelStatistics statistics;
};

struct Evaluation {
  std::vector<ChannelEvaluation> channels;  // in channel order
  /// Each side's final ignored regions: the set-up's and those the MLD
  /// evaluation added.
  RangeTracker ignored_ref;
  RangeTracker ignored_cut;
  /// Where asked for (streamed evaluation): the band figures.
  std::optional<BandFigures> bands;
};

/// Splits both files into their channels (taking the samples over: the
/// interleaved buffers are released before the loudness model runs, so a
/// run holds every sample once), builds one ChannelDiff per channel index,
/// evaluates their MLD in channel order (each may add ignored regions), checks
/// that all channels of a side agree on both lengths, then computes every
/// pair's statistics against the final ignored regions.
///
/// With `jobs` above 1, the loudness matrices of all channels and sides are
/// computed first, on up to `jobs` threads (channel 0 ref, channel 0 cut,
/// channel 1 ref, ...), then the MLD evaluations run in channel order. A
/// failure is the one the lowest step would have given on one thread.
Result<Evaluation> evaluate(const ComparisonSetup& setup, WavData ref, WavData cut,
                            const EvaluationOptions& options);

}  // namespace sonivex

#endif  // SONIVEX_LIB_EVALUATION_H_
