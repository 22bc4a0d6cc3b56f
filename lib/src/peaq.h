// The loudness model adapter: turns one channel of 48 kHz samples into its
// specific-loudness matrix, 40 band values per 96-sample frame.
#ifndef SONIVEX_LIB_PEAQ_H_
#define SONIVEX_LIB_PEAQ_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "sonivex/status.h"

namespace sonivex {

/// One channel's loudness. The first 9 rows of data are the model's settling
/// rows: stored, never read. Frame f stands for samples [96·f, 96·f + 96).
struct LoudnessMatrix {
  /// Rows the model needs to settle, stored before frame 0.
  static constexpr size_t kSettlingRows = 9;

  std::vector<float> data;  // (frames + 9) rows of `bands` values, row-major
  size_t bands = 0;
  size_t frames = 0;
  size_t hop = 0;

  /// Runs the loudness model over `samples` at `playback_level` dB. The
  /// sample rate must be 48000 (a failed equality check otherwise); a
  /// channel too long for the model, or memory that cannot be had, is a
  /// fatal failure.
  static Result<LoudnessMatrix> compute(std::span<const float> samples, uint32_t sample_rate,
                                        double playback_level);

  /// Loudness of one band in one frame; frame < frames and band < bands
  /// (the MLD evaluation checks its frame ranges once per segment). Inline:
  /// the evaluation reads every value of two matrices.
  float value(size_t frame, size_t band) const {
    return data[(frame + kSettlingRows) * bands + band];
  }
};

/// One channel's loudness computed as its samples come, in blocks, keeping
/// only the frames not yet taken: the rows of LoudnessMatrix::compute, frame
/// by frame, bit for bit.
class LoudnessStream {
 public:
  /// compute()'s checks and failures for a channel of `samples` samples, in
  /// its order; `block` is the most samples fed at once (it sizes the
  /// engine's output).
  static Result<LoudnessStream> create(uint64_t samples, uint32_t sample_rate,
                                       double playback_level, size_t block);

  /// create()'s checks of the channel alone (every failure but memory), for
  /// callers that check once for many channels of one length.
  static Status check_channel(uint64_t samples, uint32_t sample_rate);

  /// A stream to assign a created one to; nothing else may be called on it.
  LoudnessStream();
  LoudnessStream(LoudnessStream&&) noexcept;
  LoudnessStream& operator=(LoudnessStream&&) noexcept;
  ~LoudnessStream();

  /// The next samples of the channel; with the last of them the stream ends.
  void feed(std::span<const float> samples);

  /// Appends the frames completed since the last call, `bands` values each
  /// (the settling rows left out), and forgets them.
  void take_frames(std::vector<float>& out);

  size_t bands() const;
  /// Frames of the whole channel: ⌈samples ÷ 96⌉.
  uint64_t frames() const { return frames_; }

 private:
  struct Engine;
  std::unique_ptr<Engine> engine_;
  uint64_t samples_ = 0;
  uint64_t fed_ = 0;
  uint64_t frames_ = 0;
  uint64_t rows_taken_ = 0;  // settling rows included
  size_t bands_ = 0;
};

}  // namespace sonivex

#endif  // SONIVEX_LIB_PEAQ_H_
