// A streaming psychoacoustic loudness model of the PEAQ type. One channel of
// 48 kHz audio in 32-bit floats goes in, in chunks of any size; out comes a
// matrix of specific loudness with one row per 96 input samples (2 ms) and one
// column per auditory band (40 bands, 50 Hz to 18 kHz).
//
// Dependencies: the C++ standard library and, with glibc on x86-64, the C
// library's dlvsym, which finds the computing entry points of log10 and pow
// (mld/library_math.h). Built with SONIVEX_STANDARD_MATH, the C++ standard
// library alone.
//
// Contract (the engine checks none of it):
//   - Input is sampled at 48 kHz; the rate is built into the coefficients.
//   - Calling order: peaq_create, peaq_reserve with the total number of samples
//     that will be fed, peaq_feed any number of times, peaq_flush once,
//     peaq_result, peaq_destroy. Rows depend only on the samples fed, never on
//     how they were cut into peaq_feed calls.
//   - The total given to peaq_reserve is at least the number of samples fed.
//     (Feeding more still works, but the output then grows while feeding.)
//   - At least one sample is fed before peaq_flush. (A flush with nothing fed
//     does nothing and leaves 0 rows.)
//   - The caller owns the samples it feeds; they are copied and not kept.
//   - The state, its output array and everything in it belong to the engine
//     and are released by peaq_destroy. The data pointer from peaq_result (and
//     from peaq_reserve) stays valid until peaq_destroy or the next
//     peaq_reserve, which may move the array.
//   - One thread at a time per state. States share only constant tables and
//     what is chosen once per process: the stages' instruction set and the
//     math entry points.
//
// Rows: the very first 96-sample step of a stream is dropped, so T >= 1 fed
// samples give ceil(T / 96) - 1 rows.
//
// Memory: peaq_create allocates the state and peaq_reserve the output. Frame
// processing (peaq_feed, peaq_flush) allocates nothing as long as no more
// samples are fed than were reserved; beyond that the output grows. The first
// frame a process analyses also looks up the math entry points, once, and the
// C library may allocate for that lookup.
#ifndef SONIVEX_MLD_PEAQ_ENGINE_H_
#define SONIVEX_MLD_PEAQ_ENGINE_H_

#include <cstdint>

namespace mld {

/// The sample rate the engine's coefficients are built for, in Hz.
inline constexpr uint32_t kPeaqSampleRate = 48000;
/// Input samples per output row (2 ms at kPeaqSampleRate).
inline constexpr int32_t kPeaqRowSamples = 96;
/// Auditory bands, the columns of every output row.
inline constexpr int32_t kPeaqBands = 40;

/// The model state of one analysed signal; defined in mld/peaq_state.h. The
/// caller never touches it.
struct PeaqState;

/// What peaq_result hands out: `rows` rows of `bands` doubles, row-major.
struct PeaqResult {
  const double* data;
  int32_t rows;
  int32_t bands;
};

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

/// The rows reported so far and not yet dropped.
PeaqResult peaq_result(const PeaqState* state);

/// Forgets the first `rows` rows that peaq_result reports (all of them when
/// `rows` is larger); the later rows move to the front. A caller that reads
/// the rows as they come and then drops them keeps the output as small as a
/// few frames, so that a stream of any length runs in bounded memory: reserve
/// for the chunk fed at a time instead of the whole stream. The rows are the
/// same as without dropping, and the data pointer stays valid.
void peaq_drop_rows(PeaqState* state, int32_t rows);

/// Releases the state and everything it owns; null is ignored.
void peaq_destroy(PeaqState* state);

}  // namespace mld

#endif  // SONIVEX_MLD_PEAQ_ENGINE_H_
