// What a full comparison of two files that are not bit-exact hands back for
// printing: lengths, ignored regions, one entry per channel, configuration.
#ifndef SONIVEX_LIB_REPORT_H_
#define SONIVEX_LIB_REPORT_H_

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "lib/src/channel_statistics.h"
#include "lib/src/config.h"
#include "lib/src/tsm/mapping.h"

namespace sonivex {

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

using Lengths = std::variant<PlainLengths, CutMappedLengths, BothMappedLengths>;

struct MldResult {
  float max = 0.0f;
  float avg = 0.0f;
  float louder_pct = 0.0f;
  float quieter_pct = 0.0f;
  SampleRange max_range_ref;
  SampleRange max_range_cut;
};

struct ChannelReport {
  bool is_bit_exact = false;
  bool ref_zero_only = false;
  bool cut_zero_only = false;
  std::optional<NonBeFrames> non_be_frames;
  std::optional<uint64_t> first_diff;
  uint64_t clippings_ref = 0;
  uint64_t clippings_cut = 0;
  uint64_t wrap_arounds_ref = 0;
  uint64_t wrap_arounds_cut = 0;
  std::optional<WrtRef> wrt_ref;
  std::optional<MldResult> mld;
};

struct Report {
  Lengths lengths;
  std::vector<SampleRange> ignored_ref;
  std::vector<SampleRange> ignored_cut;
  std::vector<ChannelReport> channels;
  Config config;
  bool bit_exact = false;

  /// The largest per-channel MLD maximum; 0.0 for channels without an MLD
  /// result. A NaN maximum makes the overall value NaN, so that a threshold
  /// never accepts it.
  float overall_mld() const;
};

class WavDiff;

/// Builds the report of a comparison whose channel pairs have been built and
/// evaluated (it asks for them, which builds them on first use).
Report build_report(WavDiff& diff);

/// The report of bit-exact files, without evaluating the channel pairs:
/// lengths, both sides' ignored regions, the configuration, `bit_exact`
/// true and every channel bit-exact with no further fields.
Report build_bit_exact_report(const WavDiff& diff);

}  // namespace sonivex

#endif  // SONIVEX_LIB_REPORT_H_
