// The loudness model adapter: turns one channel of 48 kHz samples into its
// specific-loudness matrix, 40 band values per 96-sample frame.
#ifndef SONIVEX_LIB_PEAQ_H_
#define SONIVEX_LIB_PEAQ_H_

#include <cstddef>
#include <cstdint>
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

}  // namespace sonivex

#endif  // SONIVEX_LIB_PEAQ_H_
