// The straightforward loudness model: every stage written as plainly as the
// model is defined, one band and one sample at a time. It is the oracle that
// the tests hold the fast engine (mld/peaq_engine.h) to, bit for bit, and is
// built into the tests and benchmarks only. Same interface and contract as the
// fast engine, in namespace mld::reference.
#ifndef SONIVEX_MLD_REFERENCE_PEAQ_ENGINE_H_
#define SONIVEX_MLD_REFERENCE_PEAQ_ENGINE_H_

#include <cstdint>

#include "mld/peaq_engine.h"

namespace mld::reference {

/// The model state of one analysed signal; defined in
/// mld/reference/peaq_state.h.
struct PeaqState;

/// A fresh state for `playback_level` in dB (gain 10^(playback_level/20)), with
/// the filter bank and per-band constants in place. Null when the memory
/// cannot be obtained.
PeaqState* peaq_create(double playback_level);

/// Sizes the output for a stream of `total` samples, keeping rows already
/// written. Returns the output array, or null when the memory cannot be
/// obtained (the state is then unchanged).
double* peaq_reserve(PeaqState* state, int32_t total);

/// Feeds `count` samples (nothing when count < 1); every completed frame of
/// 1920 samples is processed at once.
void peaq_feed(PeaqState* state, const float* samples, int32_t count);

/// Pads the frame being assembled with zeros and processes it; only the fed
/// part adds rows.
void peaq_flush(PeaqState* state);

/// The rows reported so far.
PeaqResult peaq_result(const PeaqState* state);

/// Releases the state and everything it owns; null is ignored.
void peaq_destroy(PeaqState* state);

}  // namespace mld::reference

#endif  // SONIVEX_MLD_REFERENCE_PEAQ_ENGINE_H_
