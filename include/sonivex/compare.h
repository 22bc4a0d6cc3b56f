// Comparing a reference WAV file with the output of a decoder under test (the
// "cut"), the way sonivex-cli does: bit-exactness, per-channel statistics and
// the Maximum Loudness Difference (MLD), optionally through time-scale traces.
//
// Contract:
//   - compare_files reads both WAV files and the traces named in the options,
//     writes the error pattern file when asked, and returns the comparison or
//     the first failure: a reported error (files that cannot be compared:
//     another sample rate or channel count, lengths or a trace that do not
//     fit), a fatal failure (a file that cannot be read or is malformed, an
//     error pattern file that cannot be written) or an invariant failure.
//     sonivex-cli prints exactly these results and messages.
//   - compare_files and compare_samples first check the options' rules
//     (sonivex/option_rules.h): an invalid combination of traces is a
//     reported error, before anything is read.
//   - Nothing is kept between calls; the process is never ended. Memory is
//     released when the call returns, except what the returned Comparison
//     holds (the report and the per-segment lists).
//   - compare_files reads regular files in blocks, in a few passes, so that
//     its memory does not grow with their duration (but for the per-segment
//     lists); a file that cannot be sized in advance (a pipe) is read whole.
//     Each file stays open from the first pass to the last; one that is
//     written to or replaced by another file meanwhile ends the comparison
//     as a fatal failure ("changed while it was compared").
//   - Memory is set by what the files hold, not by the channel count their
//     headers claim: channels are evaluated in groups of bounded size.
//   - compare_samples takes the same path as compare_files, the samples in
//     memory standing in for the blocks of a file: the same results.
//   - A SegmentObserver in the options is told each segment's MLD in order
//     as it is known: what prints or draws them needs no lists.
//   - Thread safety: independent comparisons may run on different threads at
//     once. `progress` is called on the calling thread only.
//   - The results do not depend on `jobs`.
#ifndef SONIVEX_COMPARE_H_
#define SONIVEX_COMPARE_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sonivex/band_figures.h"
#include "sonivex/excerpt.h"
#include "sonivex/export.h"
#include "sonivex/input_observer.h"
#include "sonivex/progress.h"
#include "sonivex/report.h"
#include "sonivex/segment_mld_list.h"
#include "sonivex/segment_observer.h"
#include "sonivex/status.h"

namespace sonivex {

/// Every setting of a comparison; the defaults are sonivex-cli's.
struct CompareOptions {
  std::string ref_wav;  // path of the reference WAV file (a name only, for compare_samples)
  std::string cut_wav;  // path of the WAV file under test
  uint32_t frame_size_ms = kDefaultFrameSizeMs;  // comparison frame length
  double playback_level = kDefaultPlaybackLevel;  // dB, the loudness model's level
  /// Files that differ pass when the overall MLD is at most this (a NaN
  /// never passes).
  std::optional<float> mld_max;
  /// Files that differ pass whatever their MLD.
  bool no_fail = false;
  /// Segments that touch time-scaled frames take no part in the MLD.
  bool ignore_scaled = false;
  std::optional<std::string> ref_jbm_trace;      // JBM trace of the reference (needs cut_jbm_trace)
  std::optional<std::string> cut_jbm_trace;      // JBM trace of the file under test
  std::optional<std::string> cut_jbm_trace_epf;  // error pattern file to write from cut_jbm_trace
  std::optional<std::string> tsm_trace;          // TSM trace of the file under test
  /// Run the loudness model for bit-exact files too, for their per-segment
  /// values (sonivex-cli does for --per-segment and --plot).
  bool evaluate_bit_exact = false;
  /// Keep each segment's MLD in the result (`Comparison::segment_mld`), for
  /// the JSON report (4 bytes and a bit per segment and channel). Without
  /// them a long comparison takes less memory; the summaries are the same.
  /// What only prints or draws them can take them from a segment_observer.
  bool keep_segment_mld = true;
  /// Told each segment's MLD as soon as it is known (see SegmentObserver),
  /// whether or not the lists are kept. May be null.
  SegmentObserver* segment_observer = nullptr;
  /// Keep where in frequency each channel's loudness difference lies
  /// (`Comparison::bands`), and tell the segment observer each segment's
  /// per-band differences (SegmentObserver::segment_bands). Without it the
  /// comparison does no work for them (sonivex-cli asks for them with
  /// --json and --plot).
  bool band_figures = false;
  /// Read about a second of each side around the maximum for listening
  /// (`Comparison::excerpts`), for files that differ. compare_files reads
  /// them in one more pass over each file up to the excerpt;
  /// compare_samples keeps a copy of the samples while it compares.
  bool excerpts = false;
  /// Told the bytes of both WAV files as compare_files reads them (see
  /// InputObserver), e.g. for a digest of each. May be null.
  InputObserver* input_observer = nullptr;
  /// Threads the loudness model may use, across channels and sides.
  uint32_t jobs = 1;
  /// Told before each run of the loudness model. May be empty.
  LoudnessProgress progress;
};

/// Samples already in memory, as a WAV file holds them: interleaved, one
/// 32-bit float per sample (integer PCM scaled to [-1, 1]).
struct AudioBuffer {
  std::vector<float> samples;  // frame after frame; a multiple of `channels`
  uint32_t sample_rate = 48000;
  uint16_t channels = 1;
  /// The stored format: bit-exactness also asks for the same format on
  /// both sides.
  uint16_t bits_per_sample = 32;
  bool is_float = true;
};

/// Why files that differ pass.
enum class Acceptance { kNone, kMldMax, kNoFail };

/// One finished comparison. Immutable once returned.
struct Comparison {
  Report report;
  /// The overall MLD: the largest channel maximum, 0 for bit-exact files.
  float overall_mld = 0.0f;
  /// The loudness model ran: for files that differ, or when asked for
  /// bit-exact files. Then `segment_mld` holds one list per channel (when
  /// `keep_segment_mld` was set): each 2 ms segment's MLD in order, absent
  /// for a skipped segment.
  bool loudness_evaluated = false;
  std::vector<SegmentMldList> segment_mld;
  /// When `band_figures` was set and the loudness model ran: each
  /// channel's split of its loudness difference over the model's bands.
  std::optional<BandFigures> bands;
  /// When `excerpts` was set and the files differ: what to listen to.
  std::optional<Excerpts> excerpts;
  /// For files that differ: what accepted them, if anything.
  Acceptance accepted_by = Acceptance::kNone;
  /// sonivex-cli's exit status for this comparison: 0 bit-exact or
  /// accepted, 1 the files differ.
  int exit_status = 0;
  std::shared_ptr<const ComparisonDetail> detail;
};

/// Compares the files named in `options`.
SONIVEX_EXPORT Result<Comparison> compare_files(const CompareOptions& options);

/// Compares samples already in memory; the file names in `options` only
/// name the two sides in reports. Traces named in the options are read.
SONIVEX_EXPORT Result<Comparison> compare_samples(AudioBuffer ref, AudioBuffer cut,
                                   const CompareOptions& options);

}  // namespace sonivex

#endif  // SONIVEX_COMPARE_H_
