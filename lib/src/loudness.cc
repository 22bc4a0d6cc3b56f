#include "sonivex/loudness.h"

#include "lib/src/check.h"
#include "lib/src/peaq.h"

namespace sonivex {

Result<Loudness> compute_loudness(std::span<const float> samples, double playback_level) {
  SONIVEX_ASSIGN_OR_RETURN(
      const LoudnessMatrix matrix,
      LoudnessMatrix::compute(samples, kLoudnessSampleRate, playback_level));
  Loudness loudness;
  loudness.frames = matrix.frames;
  loudness.bands = matrix.bands;
  // The settling rows before frame 0 are the model's, not the signal's.
  const size_t first = LoudnessMatrix::kSettlingRows * matrix.bands;
  loudness.values.assign(matrix.data.begin() + static_cast<std::ptrdiff_t>(first),
                         matrix.data.begin() +
                             static_cast<std::ptrdiff_t>(first + matrix.frames * matrix.bands));
  return loudness;
}

}  // namespace sonivex
