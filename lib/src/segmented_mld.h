// The Maximum Loudness Difference (MLD) of one channel pair: per-segment
// loudness differences between the reference and the signal under test,
// their maximum and its location, their average, and how many segments are
// louder or quieter under test.
//
// Without time scaling every 96-sample loudness frame is one segment. When
// the signal under test is time-scaled, segments of 96 samples are laid out
// on the unscaled time line, mapped onto each file through its mapping and
// widened to whole loudness frames; file regions that no evaluated segment
// covers become ignored regions of their side.
#ifndef SONIVEX_LIB_SEGMENTED_MLD_H_
#define SONIVEX_LIB_SEGMENTED_MLD_H_

#include <cstdint>
#include <optional>
#include <vector>

#include "mld/peaq_engine.h"
#include "lib/src/range_tracker.h"
#include "lib/src/tsm/mapping.h"
#include "sonivex/segment_mld_list.h"
#include "sonivex/status.h"

namespace sonivex {

/// Samples per loudness frame, and the segment length on the unscaled time
/// line: 2 ms at 48 kHz.
inline constexpr uint64_t kLoudnessHop = mld::kPeaqRowSamples;

/// One pair's MLD as evaluated: every segment's value and the running
/// results over them.
struct SegmentedMld {
  SegmentMldList segment_mld;  // absent: segment skipped
  float max = 0.0f;
  SampleRange max_range_ref{0, kLoudnessHop};
  SampleRange max_range_cut{0, kLoudnessHop};
  float avg = 0.0f;
  uint64_t louder = 0;
  uint64_t quieter = 0;
  /// The number of evaluated segments when segment_mld is not kept (a
  /// streamed evaluation that nobody asked the per-segment values of).
  std::optional<uint64_t> evaluated_without_list;

  /// Number of present entries of segment_mld.
  uint64_t evaluated_segments() const;
  /// louder × 100 ÷ evaluated segments, in single precision; 0.0 when no
  /// segment was evaluated (like the average).
  float louder_pct() const;
  float quieter_pct() const;
};

/// One channel's results as its segments come, in segment order: the
/// louder and quieter counts, the maximum, the average, and every segment's
/// value when the list is kept (reserved for `segments`).
class MldAccumulator {
 public:
  explicit MldAccumulator(SegmentedMld& results, bool keep_list = true, uint64_t segments = 0);

  /// A segment left out of the evaluation.
  void skip();
  /// An evaluated segment: both sides' loudness sums and their difference
  /// `d`. True when `d` is a new maximum (strictly larger: on ties the
  /// earliest segment keeps the location).
  bool add(float sum_ref, float sum_cut, float d);
  /// The average, after the last segment.
  void finish();

 private:
  SegmentedMld& results_;
  bool keep_list_;
  float total_ = 0.0f;
  uint64_t present_ = 0;
};


/// Where the segmented method reads segment k: its post-scaling image on
/// each side widened to whole loudness frames, and those frames' indices.
struct SegmentPlace {
  SampleRange aligned_ref;
  SampleRange aligned_cut;
  SampleRange frames_ref;
  SampleRange frames_cut;
  bool skipped = false;  // touches a time-scaled frame while they are skipped
};

/// Places segment k of the unscaled time line [0, orig_len), with the
/// segmented method's checks in its order (invariant failures). The
/// segments' frame ranges never move back: start and end grow with k.
Result<SegmentPlace> place_segment(uint64_t k, uint64_t orig_len, const TsmMapping* ref_mapping,
                                   const TsmMapping* cut_mapping, bool ignore_scaled,
                                   uint64_t loudness_seg_size);

/// The check that a segment's frames lie in a side's loudness frames.
Status check_frames_in_matrix(SampleRange frames, uint64_t matrix_frames);

/// One flag per loudness frame of a side: covered by an evaluated segment.
/// Only kept when time-scaled segments are skipped.
class FrameCoverage {
 public:
  FrameCoverage(bool active, uint64_t len_post_tsm);
  void mark(SampleRange frames);
  /// Adds every uncovered frame [96·j, min(96·j + 96, len_post_tsm)) to
  /// `ignored`, runs of neighbouring frames at once.
  void add_uncovered(RangeTracker& ignored) const;

 private:
  uint64_t len_post_tsm_;
  std::vector<bool> covered_;
};

/// What the evaluated segments of a pair leave uncovered on each side: the
/// regions the segmented method adds to the ignored ones. They depend on the
/// mappings and lengths only, so every pair of a comparison adds the same.
class SegmentCoverage {
 public:
  SegmentCoverage(bool ignore_scaled, uint64_t ref_len_post_tsm, uint64_t cut_len_post_tsm);
  /// An evaluated (not skipped) segment.
  void mark(const SegmentPlace& place);
  /// The uncovered frames of each side (when skipping), and each side's
  /// part after the last evaluated segment.
  void add_uncovered(RangeTracker& ignored_ref, RangeTracker& ignored_cut) const;

 private:
  FrameCoverage ref_;
  FrameCoverage cut_;
  uint64_t ref_len_post_tsm_;
  uint64_t cut_len_post_tsm_;
  uint64_t ref_max_end_ = 0;
  uint64_t cut_max_end_ = 0;
};


}  // namespace sonivex

#endif  // SONIVEX_LIB_SEGMENTED_MLD_H_
