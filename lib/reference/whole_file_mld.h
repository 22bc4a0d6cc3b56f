// The whole-file MLD of one channel pair, from both sides' whole loudness
// matrices: the reference that the tests hold the streamed evaluation
// (lib/src/stream_evaluation.h) to. Never part of the product.
#ifndef SONIVEX_LIB_REFERENCE_WHOLE_FILE_MLD_H_
#define SONIVEX_LIB_REFERENCE_WHOLE_FILE_MLD_H_

#include <cstdint>

#include "lib/src/peaq.h"
#include "lib/src/range_tracker.h"
#include "lib/src/segmented_mld.h"
#include "lib/src/tsm/mapping.h"
#include "sonivex/status.h"

namespace sonivex {

/// One side as the evaluation sees it. `mapping` is null for an unscaled
/// side, whose lengths are then both its sample count.
struct MldSide {
  const LoudnessMatrix& loudness;
  const TsmMapping* mapping;
  uint64_t len_pre_tsm;
  uint64_t len_post_tsm;
};

/// Evaluates the pair from both loudness matrices. Each matrix must hold
/// ⌈len_post_tsm ÷ 96⌉ frames and both the same bands and hop (failed
/// equality checks otherwise). The segmented method runs when the side under
/// test has a mapping and adds regions to `ignored_ref` and `ignored_cut`;
/// the frame method runs when neither side has one; a mapping on the
/// reference side alone is an invariant failure ("not implemented"). All loudness
/// arithmetic is single precision, in segment, frame and band order.
Result<SegmentedMld> evaluate_mld(const MldSide& ref, const MldSide& cut, bool ignore_scaled,
                                  RangeTracker& ignored_ref, RangeTracker& ignored_cut);

}  // namespace sonivex

#endif  // SONIVEX_LIB_REFERENCE_WHOLE_FILE_MLD_H_
