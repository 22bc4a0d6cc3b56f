// The set-up of a comparison of two files read whole: the reference path's
// set-up (lib/reference/compare_whole_files.h), on the same checks as the
// library's (set_up_comparison). Never part of the product.
#ifndef SONIVEX_LIB_REFERENCE_WHOLE_FILE_SETUP_H_
#define SONIVEX_LIB_REFERENCE_WHOLE_FILE_SETUP_H_

#include "lib/src/wav.h"
#include "lib/src/wav_diff.h"
#include "sonivex/status.h"

namespace sonivex {

struct WavDiff {
  /// Takes both files (the longer one is cut to the shorter length when no
  /// side is mapped). Returns the first failing setup check as a reported
  /// error: sample rates, channel counts, frame size, lengths. A mapping on
  /// the reference side alone is an invariant failure ("not implemented").
  static Result<WavDiff> create(WavData ref, WavData cut, const WavDiffOptions& options);

  ComparisonSetup setup;
  WavData ref;  // as read and aligned
  WavData cut;
};

}  // namespace sonivex

#endif  // SONIVEX_LIB_REFERENCE_WHOLE_FILE_SETUP_H_
