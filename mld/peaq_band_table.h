// The 40 auditory bands of the loudness model, from 50 Hz to 18 kHz.
#ifndef SONIVEX_MLD_PEAQ_BAND_TABLE_H_
#define SONIVEX_MLD_PEAQ_BAND_TABLE_H_

#include <cstdint>

#include "mld/peaq_engine.h"

namespace mld {

inline constexpr int kBands = kPeaqBands;

/// One band's complex band-pass filter: centre frequency `fc` in Hz (a 32-bit
/// float on purpose: the coefficients are derived from this rounded value),
/// Hann window length `length` (N) and alignment delay `delay` (D), both in
/// samples at 48 kHz. N/2 + D = 729 in every band, so all bands share one
/// group delay.
struct BandSpec {
  float fc;
  int32_t length;
  int32_t delay;
};

extern const BandSpec kBandTable[kBands];

}  // namespace mld

#endif  // SONIVEX_MLD_PEAQ_BAND_TABLE_H_
