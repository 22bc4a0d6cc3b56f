// What a comparison yields: the report model that the text report, the
// per-segment table, the JSON document and a harness read. Plain records;
// sample positions and lengths count samples per channel from 0, ranges are
// half-open.
#ifndef SONIVEX_REPORT_H_
#define SONIVEX_REPORT_H_

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "sonivex/sample_range.h"

namespace sonivex {

/// The comparison's defaults, the same for the library and the program.
inline constexpr uint32_t kDefaultFrameSizeMs = 20;     // comparison frame length
inline constexpr double kDefaultPlaybackLevel = 92.0;  // dB, the loudness model's level

/// The comparison configuration, fixed when the comparison is set up.
struct Config {
  uint64_t frame_size = uint64_t{kDefaultFrameSizeMs} * 48;  // samples per channel (ms × 48)
  uint64_t frame_count = 0;  // comparison frames in the longer file
  double playback_level = kDefaultPlaybackLevel;  // dB, handed to the loudness model
  uint32_t sample_rate = 48000;
  uint16_t channels = 1;
  bool ignore_scaled = false;  // skip segments that contain time-scale modification
};

/// Neither side has a mapping.
struct PlainLengths {
  uint64_t ref = 0;
  uint64_t cut = 0;
};

/// Only the cut side has a mapping (a TSM trace, or a cut JBM trace alone).
struct CutMappedLengths {
  uint64_t ref = 0;
  uint64_t cut = 0;
  uint64_t cut_pre_tsm = 0;
  uint64_t cut_post_tsm = 0;
};

/// Both sides have a mapping (JBM traces on both sides).
struct BothMappedLengths {
  uint64_t ref = 0;
  uint64_t cut = 0;
  uint64_t ref_pre_tsm = 0;
  uint64_t ref_post_tsm = 0;
  uint64_t cut_pre_tsm = 0;
  uint64_t cut_post_tsm = 0;
};

/// The WAV files' lengths as read, and each mapped side's lengths before and
/// after time scaling.
using Lengths = std::variant<PlainLengths, CutMappedLengths, BothMappedLengths>;

/// Comparison frames holding at least one difference, of all frames begun.
struct NonBeFrames {
  uint64_t count = 0;
  uint64_t total = 0;
  bool operator==(const NonBeFrames&) const = default;
};

/// Distortions of the signal under test, position by position against the
/// reference: missing = in the reference only, additional = under test only.
struct DistortionsAgainstRef {
  uint64_t clippings_missing = 0;
  uint64_t clippings_additional = 0;
  uint64_t wrap_arounds_missing = 0;
  uint64_t wrap_arounds_additional = 0;
  bool operator==(const DistortionsAgainstRef&) const = default;
};

/// Sample-level statistics of one channel pair over the compared positions.
struct ChannelStatistics {
  bool is_bit_exact = true;
  std::optional<uint64_t> first_diff;
  bool ref_zero_only = true;
  bool cut_zero_only = true;
  std::optional<NonBeFrames> non_be_frames;  // only when neither side is time-scaled
  uint64_t clippings_ref = 0;
  uint64_t clippings_cut = 0;
  uint64_t wrap_arounds_ref = 0;
  uint64_t wrap_arounds_cut = 0;
  std::optional<DistortionsAgainstRef> distortions_against_ref;  // only without time scaling
};

/// A channel pair's Maximum Loudness Difference as reported: the largest and
/// the average segment difference, the shares of louder and quieter
/// segments (percent of evaluated segments), and the segment holding the
/// maximum in each file's positions.
struct MldSummary {
  float max = 0.0f;
  float avg = 0.0f;
  float louder_pct = 0.0f;
  float quieter_pct = 0.0f;
  SampleRange max_range_ref;
  SampleRange max_range_cut;
};

/// One channel of the report. Bit-exact files carry only `statistics.
/// is_bit_exact` (true); for files that differ every channel carries its
/// statistics and its MLD.
struct ChannelReport {
  ChannelStatistics statistics;
  std::optional<MldSummary> mld;
};

struct Report {
  Lengths lengths;
  std::vector<SampleRange> ignored_ref;  // final, sorted, disjoint
  std::vector<SampleRange> ignored_cut;
  std::vector<ChannelReport> channels;
  Config config;
  bool bit_exact = false;

  /// The largest per-channel MLD maximum; 0.0 for channels without an MLD
  /// result. A NaN maximum makes the overall value NaN, so that a threshold
  /// never accepts it.
  float overall_mld() const;
};

}  // namespace sonivex

#endif  // SONIVEX_REPORT_H_
