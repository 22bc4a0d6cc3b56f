// One side's signal for one channel index: its de-interleaved samples, its
// loudness once computed, and the side's time-scale mapping.
#ifndef SONIVEX_LIB_REFERENCE_CHANNEL_H_
#define SONIVEX_LIB_REFERENCE_CHANNEL_H_

#include <cstdint>
#include <vector>

#include "lib/src/peaq.h"
#include "lib/src/tsm/mapping.h"
#include "sonivex/status.h"

namespace sonivex {

struct Channel {
  /// Takes the samples over (no copy). With a mapping, its len_post_tsm must
  /// equal the sample count (a failed equality check otherwise: left the
  /// mapping's length, right the sample count).
  static Result<Channel> create(std::vector<float> samples, uint32_t sample_rate,
                                SharedTsmMapping mapping);

  /// Length as stored in the file (after time scaling).
  uint64_t len_post_tsm() const;
  /// Length of the unscaled signal; the sample count when there is no mapping.
  uint64_t len_pre_tsm() const;

  std::vector<float> samples;
  LoudnessMatrix loudness;  // empty (0 bands, frames, hop) until computed
  SharedTsmMapping mapping;  // shared by every channel of the side; may be null
  uint32_t sample_rate = 0;
};

}  // namespace sonivex

#endif  // SONIVEX_LIB_REFERENCE_CHANNEL_H_
