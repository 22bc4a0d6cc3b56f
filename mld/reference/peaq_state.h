// The straightforward engine's state record and its frame processing, one
// function per stage, for the engine itself and for tests that look at single
// stages.
#ifndef SONIVEX_MLD_REFERENCE_PEAQ_STATE_H_
#define SONIVEX_MLD_REFERENCE_PEAQ_STATE_H_

#include <cstdint>
#include <vector>

#include "mld/frame_stream.h"
#include "mld/peaq_band_table.h"
#include "mld/reference/peaq_engine.h"

namespace mld::reference {

// The model's constants are written out again here rather than taken from the
// fast engine: the reference is a second implementation, and a wrong value in
// one of the two shows up as a difference between them. Only the streaming
// shell (mld/frame_stream.h) and the band table are shared.
inline constexpr int kFrameSize = 1920;                    // samples, 40 ms
inline constexpr int kSubStep = 16;                        // samples between filter read-outs
inline constexpr int kSubSteps = kFrameSize / kSubStep;    // 120 per frame
inline constexpr int kStep = 96;                           // samples per output row, 2 ms
inline constexpr int kSubStepsPerStep = kStep / kSubStep;  // 6
inline constexpr int kSteps = kFrameSize / kStep;          // 20 rows per frame
inline constexpr int kWindowTaps = 24;
static_assert(kFrameSize == mld::kFrameSize && kSteps == mld::kRowsPerFrame &&
              kStep == kPeaqRowSamples);

/// A complex resonator of the recursive filter bank: a sliding sum of the
/// input over the last N samples, each weighted by e^{jθm}.
struct Resonator {
  double state_re, state_im;
  double comb_re, comb_im;          // -e^{jNθ}: removes the sample leaving the window
  double rotation_re, rotation_im;  // e^{jθ}
  double weight_re, weight_im;      // share of this resonator in the band's read-out
};

/// One band's Hann-windowed complex band-pass filter, computed as three
/// resonators at the centre frequency and one window bin below and above.
/// Each delay line holds the previous frame of the stream it delays, which is
/// enough for delays up to a frame: the alignment line delays the input by D,
/// the comb line delays the aligned input by a further N.
struct BandFilter {
  Resonator lower, middle, upper;  // L, M, U
  float comb_line[kFrameSize];
  int32_t length;  // N, samples
  float alignment_line[kFrameSize];
  int32_t delay;  // D, samples
};

/// The cos² window that smooths band energies before decimation to one value
/// per 96 samples; history[0] is the newest energy.
struct SmoothingWindow {
  double coefficients[kWindowTaps];
  double history[kWindowTaps];
  int32_t length;
};

struct PeaqState {
  double gain = 0;      // linear playback gain
  FrameStream frames;   // input frame being assembled, output rows
  BandFilter filters[kBands] = {};
  // Working matrices of one frame, band-major (band k, sub-step m). After the
  // window stage the first 20 entries of each band row of re hold the band's
  // values per 96-sample step.
  double re[kBands][kSubSteps] = {};
  double im[kBands][kSubSteps] = {};
  double spread_state[kBands] = {};  // smoothed upward-spreading factor per band
  SmoothingWindow window[kBands] = {};
  double smooth_state[kBands] = {};  // last time-smoothed value per band
  double ear_weight[kBands] = {};
  double internal_noise[kBands] = {};
  double smooth_coef[kBands] = {};
  double threshold[kBands] = {};
  double threshold_index[kBands] = {};
  double rows[kSteps][kBands] = {};  // the frame's loudness, one row per step
};

// Frame processing, in order. Each stage works on the state's input frame or
// working matrices in place.
void apply_gain(PeaqState& state);
void run_filter_bank(PeaqState& state);
void apply_ear_weighting(PeaqState& state);
void spread_bands(PeaqState& state);
void compute_energies(PeaqState& state);
void smooth_and_decimate(PeaqState& state);
void add_internal_noise(PeaqState& state);
void smooth_over_time(PeaqState& state);
void compute_specific_loudness(PeaqState& state);
void append_rows(PeaqState& state);

/// All of the above on the frame in state.frames.input; its fill returns to
/// 0.
void process_frame(PeaqState& state);

}  // namespace mld::reference

#endif  // SONIVEX_MLD_REFERENCE_PEAQ_STATE_H_
