// The comparison of a reference WAV file with the file under test ("cut"):
// checks that the two can be compared, decides bit-exactness, aligns files of
// different length and, on demand, evaluates the channel pairs.
#ifndef SONIVEX_LIB_WAV_DIFF_H_
#define SONIVEX_LIB_WAV_DIFF_H_

#include <cstdint>
#include <optional>
#include <vector>

#include "lib/src/channel_diff.h"
#include "lib/src/channel_pairs.h"
#include "lib/src/config.h"
#include "lib/src/range_tracker.h"
#include "lib/src/result.h"
#include "lib/src/tsm/mapping.h"
#include "lib/src/wav.h"

namespace sonivex {

class WavDiff {
 public:
  /// Takes both files (the longer one may be cut to the shorter length),
  /// the optional mappings of each side and the user's settings. Returns the
  /// first failing setup check as an error: sample rates, channel counts,
  /// frame size, lengths.
  static Result<WavDiff> create(WavData ref, WavData cut, SharedTsmMapping ref_mapping,
                                SharedTsmMapping cut_mapping, uint32_t frame_size_ms,
                                double playback_level, bool ignore_scaled);

  bool bit_exact() const { return bit_exact_; }
  const Config& config() const { return config_; }

  /// Samples per channel of each file as read, before alignment.
  uint64_t ref_len() const { return ref_n_; }
  uint64_t cut_len() const { return cut_n_; }

  const SharedTsmMapping& ref_mapping() const { return ref_mapping_; }
  const SharedTsmMapping& cut_mapping() const { return cut_mapping_; }
  /// The files as read (and aligned). Building the channel pairs moves the
  /// samples into them: afterwards `samples` is empty, the other fields stay.
  const WavData& ref_wav() const { return ref_; }
  const WavData& cut_wav() const { return cut_; }

  /// The channel pairs, in channel order. The first call builds and
  /// evaluates them (the loudness model runs once per channel and side),
  /// which can add ignored regions to either side; later calls return the
  /// kept list. The files' interleaved samples are split into the channels
  /// and released before the loudness model runs, so that a run holds each
  /// sample once. `progress` is told before each run of the loudness model
  /// (only on the building call). `jobs` is the number of threads the
  /// loudness matrices may be computed on (see build_channel_diffs); the
  /// results do not depend on it.
  const std::vector<ChannelDiff>& channel_diffs(const LoudnessProgress& progress = {},
                                                uint32_t jobs = 1);

  /// Per channel, the per-segment MLD list and both loudness matrices;
  /// builds the channel pairs first if needed.
  std::vector<SegmentData> segment_data();

  /// Each side's ignored regions. Evaluating the channel pairs can add
  /// regions, so read them after that when it is going to happen.
  const RangeTracker& ignored_ref() const { return ignored_ref_; }
  const RangeTracker& ignored_cut() const { return ignored_cut_; }
  RangeTracker& mutable_ignored_ref() { return ignored_ref_; }
  RangeTracker& mutable_ignored_cut() { return ignored_cut_; }

 private:
  WavDiff() = default;

  WavData ref_;
  WavData cut_;
  uint64_t ref_n_ = 0;
  uint64_t cut_n_ = 0;
  SharedTsmMapping ref_mapping_;
  SharedTsmMapping cut_mapping_;
  RangeTracker ignored_ref_;
  RangeTracker ignored_cut_;
  Config config_;
  bool bit_exact_ = false;
  std::optional<std::vector<ChannelDiff>> channel_diffs_;
};

/// The per-side length check: fails when a and b differ by more than
/// `tolerance` samples, with "{longer} is {duration} ({n} samples) longer
/// than {shorter}" (duration of n samples at 48 kHz).
std::optional<Error> check_length_tolerance(uint64_t a, const char* a_name, uint64_t b,
                                            const char* b_name, uint64_t tolerance);

}  // namespace sonivex

#endif  // SONIVEX_LIB_WAV_DIFF_H_
