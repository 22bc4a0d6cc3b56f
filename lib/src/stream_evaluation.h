// The comparison of two WAV files read in blocks, in memory that does not
// grow with their duration nor with the channel count their headers claim:
// loudness, MLD and statistics from passes over the files. See
// stream_evaluation.cc for the passes.
#ifndef SONIVEX_LIB_STREAM_EVALUATION_H_
#define SONIVEX_LIB_STREAM_EVALUATION_H_

#include <cstddef>

#include "lib/src/evaluation.h"
#include "lib/src/wav.h"
#include "lib/src/wav_diff.h"
#include "sonivex/segment_observer.h"
#include "sonivex/status.h"

namespace sonivex {

/// Samples of all channels a block holds at most: blocks of many channels
/// are shorter, so that a block of any channel count takes the same memory
/// (16 channels of kDefaultBlockFrames).
inline constexpr size_t kBlockSamples = size_t{1} << 19;

/// Channels whose loudness is computed in one pass over the files. Each
/// channel's engines take about 0.5 MB on both sides together; a file of
/// more channels is read once per group.
inline constexpr uint16_t kChannelsPerGroup = 128;

/// What the streamed evaluation keeps beyond the running results.
struct StreamOptions {
  EvaluationOptions evaluation;
  /// Keep every segment's MLD (per channel, 8 bytes a segment); without
  /// them each channel carries only its summary.
  bool keep_segment_mld = true;
  /// Compute the statistics pass (the report of bit-exact files does not
  /// show them).
  bool statistics = true;
  /// Frames per block read (at least 1; fewer for many channels, see
  /// frames_per_block).
  size_t block_frames = 32768;
  /// Channels evaluated in one pass over the files (at least 1).
  uint16_t channels_per_group = kChannelsPerGroup;
  /// Told each segment's MLD as the evaluation reaches it; may be null.
  SegmentObserver* observer = nullptr;
  /// What the observer is given at the start.
  const ComparisonDetail* detail = nullptr;
};

/// The frames of a block of `channels` channels: `block_frames`, or fewer
/// so that it holds at most kBlockSamples samples; at least 1.
size_t frames_per_block(size_t block_frames, uint16_t channels);

/// The first pass: every sample of both files equal, read in blocks side by
/// side and stopped at the first difference. Both files have the same
/// layout and length.
Result<bool> samples_equal_in_blocks(WavBlockReader& ref, WavBlockReader& cut,
                                     size_t block_frames);

/// The evaluation of a set-up comparison (set_up_comparison) over the files
/// in blocks: every channel pair's MLD, then its statistics against the
/// final ignored regions; the same digits for every `jobs`, block size and
/// channel group. The tests hold it to the whole-file evaluation of
/// lib/reference/ (results, failures and failure order).
Result<Evaluation> evaluate_in_blocks(const ComparisonSetup& setup, WavBlockReader& ref,
                                      WavBlockReader& cut, const StreamOptions& options);

}  // namespace sonivex

#endif  // SONIVEX_LIB_STREAM_EVALUATION_H_
