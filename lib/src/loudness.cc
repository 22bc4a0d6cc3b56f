#include "sonivex/loudness.h"

#include "lib/src/check.h"
#include "lib/src/peaq.h"
#include "mld/peaq_engine.h"

namespace sonivex {

// The public constants restate the engine's, which the installed headers
// cannot include.
static_assert(kLoudnessSampleRate == mld::kPeaqSampleRate);
static_assert(kLoudnessFrameSamples == static_cast<size_t>(mld::kPeaqRowSamples));
static_assert(kLoudnessBands == static_cast<size_t>(mld::kPeaqBands));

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
