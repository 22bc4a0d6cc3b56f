// The psychoacoustic loudness model on its own: one channel of 48 kHz audio
// in, its specific loudness out, 40 auditory bands (50 Hz to 18 kHz) per
// 96-sample frame (2 ms). This is the model the comparison's MLD is built on.
//
// Contract: the samples are borrowed for the call; the result owns its
// values. Calls on different threads are independent. A channel too long for
// the model (more than 2^31 - 961 samples) or memory that cannot be had is a
// fatal failure.
#ifndef SONIVEX_LOUDNESS_H_
#define SONIVEX_LOUDNESS_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "sonivex/export.h"
#include "sonivex/report.h"
#include "sonivex/status.h"

namespace sonivex {

inline constexpr uint32_t kLoudnessSampleRate = 48000;
inline constexpr size_t kLoudnessFrameSamples = 96;
inline constexpr size_t kLoudnessBands = 40;

struct Loudness {
  /// frames × bands values, frame after frame: frame f stands for samples
  /// [96·f, 96·f + 96) of the channel, the model's delays made up for.
  std::vector<float> values;
  size_t frames = 0;
  size_t bands = 0;

  float at(size_t frame, size_t band) const { return values[frame * bands + band]; }
};

/// The loudness of `samples` (48 kHz, full scale ±1.0) played at
/// `playback_level` dB.
SONIVEX_EXPORT Result<Loudness> compute_loudness(std::span<const float> samples,
                                  double playback_level = kDefaultPlaybackLevel);

}  // namespace sonivex

#endif  // SONIVEX_LOUDNESS_H_
