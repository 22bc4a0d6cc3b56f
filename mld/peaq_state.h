// The fast loudness model's state record and its frame processing. Callers of
// the engine use mld/peaq_engine.h only; the stages that work on this record
// are declared in mld/peaq_stages.h.
//
// The layout serves speed: the 120 resonators of the filter bank and the 40
// bands of every later stage sit side by side in lanes of eight (band-minor
// matrices, structure of arrays), so that each arithmetic step runs on many
// bands at once. Every value is still computed with the same operations, in
// the same order and with the same rounding points as the model defines them
// one band at a time, so the digits are those of the plain computation.
#ifndef SONIVEX_MLD_PEAQ_STATE_H_
#define SONIVEX_MLD_PEAQ_STATE_H_

#include <cstdint>

#include "mld/frame_stream.h"
#include "mld/peaq_band_table.h"
#include "mld/peaq_engine.h"
#include "mld/peaq_lanes.h"

namespace mld {

inline constexpr int kSubStep = 16;                        // samples between filter read-outs
inline constexpr int kSubSteps = kFrameSize / kSubStep;    // 120 per frame
inline constexpr int kStep = kPeaqRowSamples;              // samples per output row, 2 ms
inline constexpr int kSubStepsPerStep = kStep / kSubStep;  // 6
inline constexpr int kSteps = kRowsPerFrame;               // 20 rows per frame
inline constexpr int kWindowTaps = 24;
inline constexpr int kBandBlocks = kBands / kLanes;  // 5
static_assert(kBands % kLanes == 0);

// Past input samples kept for the filter bank: a band reads the stream D
// samples back (x_new) and D + N samples back (x_old); band 0 reaches furthest,
// 1 + 1456 = 1457. Rounded up to whole lanes.
inline constexpr int kHistory = 1464;
// Energies of earlier sub-steps still inside the smoothing window when a
// frame's first group of six enters it.
inline constexpr int kWindowCarry = kWindowTaps - kSubStepsPerStep;  // 18

/// One kind of resonator (L, M or U) of eight bands: per lane a sliding sum
/// of the input over the last N samples, each weighted by e^{jθm}.
struct ResonatorLanes {
  Lanes state_re, state_im;
  Lanes comb_re, comb_im;          // -e^{jNθ}: removes the sample leaving the window
  Lanes rotation_re, rotation_im;  // e^{jθ}
  Lanes weight_re, weight_im;      // share of this resonator in the band's read-out
};

/// The Hann-windowed complex band-pass filters of eight bands, each computed
/// as three resonators at the centre frequency and one window bin below and
/// above.
struct FilterBlock {
  ResonatorLanes lower, middle, upper;  // L, M, U
};

struct PeaqState {
  double gain = 0;     // linear playback gain
  FrameStream frames;  // input frame being assembled, output rows
  // The gained input as one stream, widened to double: kHistory samples of
  // the past, then the current frame. It is both delay lines of every band.
  alignas(64) double stream[kHistory + kFrameSize] = {};
  int32_t new_start[kBands] = {};  // index in stream of band k's x_new for sample 0
  int32_t old_start[kBands] = {};  // same for x_old
  FilterBlock filters[kBandBlocks] = {};

  // The filter bank's ear-weighted read-out of the last eight sub-steps,
  // sub-step-major (sub-step m mod 8, band k) as the bank produces it.
  alignas(64) double out_re[kLanes][kBands] = {};
  alignas(64) double out_im[kLanes][kBands] = {};
  // The read-out of the whole frame band-major (band k, sub-step m), moved
  // here eight sub-steps at a time, for the spreading, which runs eight
  // sub-steps side by side; and the upward-spreading factor in force at each
  // sub-step.
  alignas(64) double re[kBands][kSubSteps] = {};
  alignas(64) double im[kBands][kSubSteps] = {};
  alignas(64) double spread[kBands][kSubSteps] = {};
  double spread_state[kBands] = {};  // smoothed upward-spreading factor
  // Band energies as a stream through the smoothing window: the last 18
  // sub-steps of the previous frame, then the 120 of this one.
  alignas(64) double energy[kWindowCarry + kSubSteps][kBands] = {};
  double window[kWindowTaps] = {};              // cos² taps, [0] for the newest energy
  alignas(64) double loudness[kSteps][kBands] = {};  // one row per 96-sample step
  alignas(64) double smooth_state[kBands] = {};      // last time-smoothed value per band

  // Per-band constants, each already in the precision its stage uses.
  alignas(64) double ear_weight[kBands] = {};
  alignas(64) double slope_offset[kBands] = {};    // 230/fc + 24
  alignas(64) double internal_noise[kBands] = {};  // rounded to float
  alignas(64) double smooth_a[kBands] = {};        // smoothing coefficient, rounded to float
  alignas(64) double smooth_b[kBands] = {};        // 1 − a, in float
  alignas(64) double threshold[kBands] = {};       // E_T, rounded to float
  alignas(64) double threshold_index[kBands] = {}; // s, rounded to float
  alignas(64) double loudness_scale[kBands] = {};  // c, rounded to float
};

/// Processes the frame in state.frames.input and appends its rows; the
/// frame's fill returns to 0.
void process_frame(PeaqState& state);

}  // namespace mld

#endif  // SONIVEX_MLD_PEAQ_STATE_H_
