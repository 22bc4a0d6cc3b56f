// Setting up the comparison of a reference WAV file with the file under test
// ("cut"): checks that the two can be compared, decides bit-exactness and
// aligns files of different length. The evaluation (evaluation.h) then takes
// the set-up files over.
#ifndef SONIVEX_LIB_WAV_DIFF_H_
#define SONIVEX_LIB_WAV_DIFF_H_

#include <cstdint>
#include <functional>
#include <optional>

#include "lib/src/range_tracker.h"
#include "lib/src/tsm/mapping.h"
#include "lib/src/wav.h"
#include "sonivex/progress.h"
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

  /// Samples per channel of a side that take part in the evaluation: the
  /// shorter length on both sides when neither is mapped, else the file's.
  uint64_t compared_len(LoudnessSide side) const;
};

/// One side's file as the set-up sees it, without its samples.
struct SideLayout {
  uint32_t sample_rate = 0;
  uint16_t channels = 1;
  uint16_t bits_per_sample = 0;
  SampleFormat sample_format = SampleFormat::kInt;
  uint64_t samples = 0;  // all channels
};

/// Whether every sample of both files is equal (NaN never equals; -0.0
/// equals +0.0); asked only for files of the same size and format.
using SamplesEqual = std::function<Result<bool>()>;

/// The set-up's checks and decisions, in WavDiff::create's order, on the
/// files' layouts; `samples_equal` is asked only when nothing else rules
/// bit-exactness out. The longer file's excess becomes an ignored region
/// when no side is mapped.
Result<ComparisonSetup> set_up_comparison(const SideLayout& ref, const SideLayout& cut,
                                          const WavDiffOptions& options,
                                          const SamplesEqual& samples_equal);


/// The per-side length check: fails when a and b differ by more than
/// `tolerance` samples, with "{longer} is {duration} ({n} samples) longer
/// than {shorter}" (duration of n samples at 48 kHz).
std::optional<Status> check_length_tolerance(uint64_t a, const char* a_name, uint64_t b,
                                             const char* b_name, uint64_t tolerance);

}  // namespace sonivex

#endif  // SONIVEX_LIB_WAV_DIFF_H_
