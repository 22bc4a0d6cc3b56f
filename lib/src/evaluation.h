// What evaluating a set-up comparison gives: every channel pair's Maximum
// Loudness Difference and, with the ignored regions that all pairs together
// found, each pair's sample statistics. One immutable record, built by the
// streamed evaluation (stream_evaluation.h).
#ifndef SONIVEX_LIB_EVALUATION_H_
#define SONIVEX_LIB_EVALUATION_H_

#include <cstdint>
#include <vector>

#include "lib/src/channel_statistics.h"
#include "lib/src/range_tracker.h"
#include "lib/src/segmented_mld.h"
#include "sonivex/progress.h"
#include "sonivex/report.h"

namespace sonivex {

struct EvaluationOptions {
  /// Threads the loudness model may run on; the results do not depend on
  /// it.
  uint32_t jobs = 1;
  /// Told before each run of the loudness model, on the calling thread, in
  /// step order. May be empty.
  LoudnessProgress progress;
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
};

}  // namespace sonivex

#endif  // SONIVEX_LIB_EVALUATION_H_
