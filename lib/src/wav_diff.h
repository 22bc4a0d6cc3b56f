// Setting up the comparison of a reference WAV file with the file under test
// ("cut"): checks that the two can be compared, decides bit-exactness and
// aligns files of different length. The evaluation (evaluation.h) then takes
// the set-up files over.
#ifndef SONIVEX_LIB_WAV_DIFF_H_
#define SONIVEX_LIB_WAV_DIFF_H_

#include <cstdint>
#include <optional>

#include "lib/src/range_tracker.h"
#include "lib/src/tsm/mapping.h"
#include "lib/src/wav.h"
#include "sonivex/report.h"
#include "sonivex/status.h"

namespace sonivex {

/// Each side's optional mapping and the user's settings.
struct WavDiffOptions {
  SharedTsmMapping ref_mapping;
  SharedTsmMapping cut_mapping;
  uint32_t frame_size_ms = kDefaultFrameSizeMs;
  double playback_level = kDefaultPlaybackLevel;
  bool ignore_scaled = false;
};

/// What the set-up decided, apart from the samples.
struct ComparisonSetup {
  Config config;
  uint64_t ref_len = 0;  // samples per channel of each file as read, before alignment
  uint64_t cut_len = 0;
  SharedTsmMapping ref_mapping;
  SharedTsmMapping cut_mapping;
  /// The longer file's excess when neither side is mapped; else empty.
  RangeTracker ignored_ref;
  RangeTracker ignored_cut;
  bool bit_exact = false;

  /// The lengths for the report: plain, cut mapped or both mapped.
  Lengths lengths() const;
};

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

/// The per-side length check: fails when a and b differ by more than
/// `tolerance` samples, with "{longer} is {duration} ({n} samples) longer
/// than {shorter}" (duration of n samples at 48 kHz).
std::optional<Status> check_length_tolerance(uint64_t a, const char* a_name, uint64_t b,
                                             const char* b_name, uint64_t tolerance);

}  // namespace sonivex

#endif  // SONIVEX_LIB_WAV_DIFF_H_
