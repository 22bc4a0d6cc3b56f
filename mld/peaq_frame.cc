// Frame processing of the loudness model: 1920 samples in, 20 rows of 40
// band loudness values out. All arithmetic is double precision except where a
// value is explicitly rounded to float; the rounding points are part of the
// model's digits. Bands (and resonators) run side by side in lanes; each lane
// performs exactly the operations of the one-band-at-a-time definition, in the
// same order.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "mld/peaq_state.h"

namespace mld {
namespace {

// Upward spreading: a band leaks into the next higher one with the factor
// kSpreadBase^slope, smoothed over sub-steps with these weights.
constexpr double kSpreadBase = 0.9218514353475774;
constexpr double kSpreadKeep = 0.0033277839454767255;
constexpr double kSpreadNew = 0.9966722160545233;
// Downward spreading: a fixed 31 dB per band, kSpreadBase^31.
constexpr double kDownwardSpread = 0.08025812752234776;
// 0.9761 / 12: the window's gain is 12, the model's energy scale is 0.9761.
constexpr double kWindowScale = 0.08134166666666666;

// max(v, floor), with a not-a-number v giving floor.
double at_least(double v, double floor) { return v > floor ? v : floor; }

// ---------------------------------------------------------------------------
// Filter bank

// The inputs of all 40 bands for the 16 samples of one sub-step, band-minor:
// x_new[j][k] is band k's x(n − D) and x_old[j][k] its x(n − D − N) at sample
// n = n0 + j.
struct SubStepInput {
  alignas(64) double x_new[kSubStep][kBands];
  alignas(64) double x_old[kSubStep][kBands];
};

SONIVEX_ALWAYS_INLINE void gather_inputs(const PeaqState& state, int n0, SubStepInput& in) {
  for (int k = 0; k < kBands; ++k) {
    const double* x_new = state.stream + state.new_start[k] + n0;
    const double* x_old = state.stream + state.old_start[k] + n0;
    for (int j = 0; j < kSubStep; ++j) {
      in.x_new[j][k] = x_new[j];
      in.x_old[j][k] = x_old[j];
    }
  }
}

// state ← ((state + x_new) + comb·x_old) × rotation, with real x_new, x_old.
SONIVEX_ALWAYS_INLINE void advance(Lanes& state_re, Lanes& state_im, const ResonatorLanes& r,
                                   Lanes x_new, Lanes x_old) {
  const Lanes a_re = (state_re + x_new) + r.comb_re * x_old;
  const Lanes a_im = state_im + r.comb_im * x_old;
  state_re = a_re * r.rotation_re - a_im * r.rotation_im;
  state_im = a_re * r.rotation_im + a_im * r.rotation_re;
}

// The 16 samples of one sub-step through the three resonators of eight
// bands, their states held in registers.
SONIVEX_ALWAYS_INLINE void advance_block(FilterBlock& f, const SubStepInput& in, int lane0) {
  Lanes l_re = f.lower.state_re, l_im = f.lower.state_im;
  Lanes m_re = f.middle.state_re, m_im = f.middle.state_im;
  Lanes u_re = f.upper.state_re, u_im = f.upper.state_im;
  for (int j = 0; j < kSubStep; ++j) {
    const Lanes x_new = load_lanes(&in.x_new[j][lane0]);
    const Lanes x_old = load_lanes(&in.x_old[j][lane0]);
    advance(l_re, l_im, f.lower, x_new, x_old);
    advance(m_re, m_im, f.middle, x_new, x_old);
    advance(u_re, u_im, f.upper, x_new, x_old);
  }
  f.lower.state_re = l_re, f.lower.state_im = l_im;
  f.middle.state_re = m_re, f.middle.state_im = m_im;
  f.upper.state_re = u_re, f.upper.state_im = u_im;
}

// weight × state, complex.
SONIVEX_ALWAYS_INLINE void weighted(const ResonatorLanes& r, Lanes& re, Lanes& im) {
  re = r.weight_re * r.state_re - r.weight_im * r.state_im;
  im = r.weight_re * r.state_im + r.weight_im * r.state_re;
}

// Σ weight_g × state_g over L, then M, then U; then the ear weighting.
SONIVEX_ALWAYS_INLINE void read_out(const FilterBlock& f, const double* ear_weight, double* out_re,
                                    double* out_im) {
  Lanes re, im, g_re, g_im;
  weighted(f.lower, re, im);
  weighted(f.middle, g_re, g_im);
  re = re + g_re;
  im = im + g_im;
  weighted(f.upper, g_re, g_im);
  re = re + g_re;
  im = im + g_im;
  const Lanes w = load_lanes(ear_weight);
  store_lanes(out_re, re * w);
  store_lanes(out_im, im * w);
}

SONIVEX_KERNEL void run_filter_bank(PeaqState& state) {
  SubStepInput in;
  for (int m = 0; m < kSubSteps; ++m) {
    // The read-out of a sub-step sees the states before its first sample.
    for (int b = 0; b < kBandBlocks; ++b) {
      const int lane0 = b * kLanes;
      read_out(state.filters[b], state.ear_weight + lane0, &state.re[m][lane0],
               &state.im[m][lane0]);
    }
    gather_inputs(state, m * kSubStep, in);
    for (int b = 0; b < kBandBlocks; ++b) advance_block(state.filters[b], in, b * kLanes);
  }
}

// ---------------------------------------------------------------------------
// Spreading

// The upward-spreading factor of every band and sub-step: kSpreadBase^slope
// with a slope that falls with the band's level, smoothed over the sub-steps
// in order. The C library's log10 and pow, one band at a time; the rest in
// lanes.
SONIVEX_KERNEL void compute_spread_factors(PeaqState& state) {
  Lanes smoothed[kBandBlocks];
  for (int b = 0; b < kBandBlocks; ++b) smoothed[b] = load_lanes(&state.spread_state[b * kLanes]);
  for (int m = 0; m < kSubSteps; ++m) {
    alignas(64) double level[kBands];
    for (int b = 0; b < kBandBlocks; ++b) {
      const Lanes r = load_lanes(&state.re[m][b * kLanes]);
      const Lanes i = load_lanes(&state.im[m][b * kLanes]);
      store_lanes(&level[b * kLanes], r * r + i * i);
    }
    alignas(64) double factor[kBands];
    for (int k = 0; k < kBands; ++k) {
      const double slope =
          at_least(state.slope_offset[k] - 0.2 * (10.0 * std::log10(level[k])), 4.0);
      factor[k] = std::pow(kSpreadBase, slope);
    }
    for (int b = 0; b < kBandBlocks; ++b) {
      smoothed[b] = kSpreadKeep * smoothed[b] + kSpreadNew * load_lanes(&factor[b * kLanes]);
      store_lanes(&state.spread[m][b * kLanes], smoothed[b]);
    }
  }
  for (int b = 0; b < kBandBlocks; ++b) store_lanes(&state.spread_state[b * kLanes], smoothed[b]);
}

// Products of the upward spreading for one sub-step: row d holds, for every
// source band k, its value multiplied d times by its factor (the value that
// band k adds to band k + d). Each row starts with kLanes entries of −0.0, the
// identity of addition, read in place of the missing sources below band 0.
struct SpreadChains {
  alignas(64) double re[kBands][kLanes + kBands];
  alignas(64) double im[kBands][kLanes + kBands];
};

// Level-dependent spreading of one sub-step across bands, then its energies.
// Upward, each band k leaks into every higher band with a per-band factor; the
// leaked values come from the unspread column, and each target band adds them
// source by source from band 0 upward, as it would band by band: the chains
// are formed first (in lanes over the source band), then added in order of
// decreasing distance, which is increasing source band for every target.
// Downward, a fixed factor from the top band down.
SONIVEX_ALWAYS_INLINE void spread_sub_step(PeaqState& state, int m, SpreadChains& chains) {
  for (int b = 0; b < kBandBlocks; ++b) {
    store_lanes(&chains.re[0][kLanes + b * kLanes], load_lanes(&state.re[m][b * kLanes]));
    store_lanes(&chains.im[0][kLanes + b * kLanes], load_lanes(&state.im[m][b * kLanes]));
  }
  for (int d = 1; d < kBands; ++d) {
    // Sources k ≤ 39 − d still have a target; lanes past them compute values
    // that are never read.
    for (int b = 0; b * kLanes <= kBands - 1 - d; ++b) {
      const Lanes factor = load_lanes(&state.spread[m][b * kLanes]);
      const int at = kLanes + b * kLanes;
      store_lanes(&chains.re[d][at], load_lanes(&chains.re[d - 1][at]) * factor);
      store_lanes(&chains.im[d][at], load_lanes(&chains.im[d - 1][at]) * factor);
    }
  }
  Lanes u_re[kBandBlocks], u_im[kBandBlocks];
  for (int b = 0; b < kBandBlocks; ++b) {
    u_re[b] = load_lanes(&state.re[m][b * kLanes]);
    u_im[b] = load_lanes(&state.im[m][b * kLanes]);
  }
  for (int d = kBands - 1; d >= 1; --d) {
    // Target t takes row d at source t − d; targets below d read the −0.0
    // in front of the row.
    for (int b = d / kLanes; b < kBandBlocks; ++b) {
      const int at = kLanes + b * kLanes - d;
      u_re[b] += load_lanes(&chains.re[d][at]);
      u_im[b] += load_lanes(&chains.im[d][at]);
    }
  }
  alignas(64) double up_re[kBands], up_im[kBands];
  for (int b = 0; b < kBandBlocks; ++b) {
    store_lanes(&up_re[b * kLanes], u_re[b]);
    store_lanes(&up_im[b * kLanes], u_im[b]);
  }
  double spread_re = 0.0;
  double spread_im = 0.0;
  double* energy = state.energy[kWindowCarry + m];
  for (int k = kBands - 1; k >= 0; --k) {
    spread_re = spread_re * kDownwardSpread + up_re[k];
    spread_im = spread_im * kDownwardSpread + up_im[k];
    energy[k] = spread_re * spread_re + spread_im * spread_im;
  }
}

SONIVEX_KERNEL void spread_bands(PeaqState& state) {
  SpreadChains chains;
  for (int d = 0; d < kBands; ++d) {
    for (int i = 0; i < kLanes; ++i) chains.re[d][i] = chains.im[d][i] = -0.0;
  }
  for (int m = 0; m < kSubSteps; ++m) spread_sub_step(state, m, chains);
}

// ---------------------------------------------------------------------------
// Smoothing, internal noise, loudness

// Each step's 24-tap window over the energy stream, newest first; the sum
// runs in a float accumulator (each term formed and added in double, the sum
// rounded back to float). Then the internal noise and the smoothing over time.
SONIVEX_KERNEL void smooth_bands(PeaqState& state) {
  for (int b = 0; b < kBandBlocks; ++b) {
    const int lane0 = b * kLanes;
    const Lanes noise = load_lanes(&state.internal_noise[lane0]);
    const Lanes a = load_lanes(&state.smooth_a[lane0]);
    const Lanes bw = load_lanes(&state.smooth_b[lane0]);
    Lanes v = load_lanes(&state.smooth_state[lane0]);
    for (int t = 0; t < kSteps; ++t) {
      // history[i] of step t is the energy of sub-step 6t + 5 − i.
      const int newest = kWindowCarry + kSubStepsPerStep * t + kSubStepsPerStep - 1;
      Lanes acc = broadcast(0.0);
      for (int i = 0; i < kWindowTaps; ++i) {
        acc = round_to_float(acc + state.window[i] * load_lanes(&state.energy[newest - i][lane0]));
      }
      const Lanes excitation = acc * kWindowScale + noise;
      v = v * a + excitation * bw;
      store_lanes(&state.loudness[t][lane0], v);
    }
    store_lanes(&state.smooth_state[lane0], v);
  }
  std::memcpy(state.energy[0], state.energy[kSubSteps], sizeof(double) * kWindowCarry * kBands);
}

// x = s·E/E_T + (1 − s); loudness = max(x^0.23 − 1, 0)·c. For 0 ≤ x ≤ 1 the
// C library's x^0.23 is at most 1 (its error stays below one unit in the last
// place of a value below 1), so the loudness is 0 without calling it.
SONIVEX_KERNEL void compute_specific_loudness(PeaqState& state) {
  for (int t = 0; t < kSteps; ++t) {
    alignas(64) double x[kBands];
    for (int b = 0; b < kBandBlocks; ++b) {
      const int lane0 = b * kLanes;
      const Lanes s = load_lanes(&state.threshold_index[lane0]);
      const Lanes e_t = load_lanes(&state.threshold[lane0]);
      const Lanes e = load_lanes(&state.loudness[t][lane0]);
      store_lanes(&x[lane0], (s * e) / e_t + (1.0 - s));
    }
    for (int k = 0; k < kBands; ++k) {
      const bool below_one = x[k] >= 0.0 && x[k] <= 1.0;
      const double y = below_one ? 0.0 : at_least(std::pow(x[k], 0.23) - 1.0, 0.0);
      state.loudness[t][k] = y * state.loudness_scale[k];
    }
  }
}

void apply_gain(PeaqState& state) {
  double* frame = state.stream + kHistory;
  for (int n = 0; n < kFrameSize; ++n) {
    frame[n] = static_cast<float>(static_cast<double>(state.input[n]) * state.gain);
  }
}

// The very first step of a stream is dropped. Rows count only fed samples,
// one per started 96, so the zero padding of a flushed frame adds none.
void append_rows(PeaqState& state) {
  const int32_t skipped = state.write_row == 0 ? 1 : 0;
  const int32_t rows_written = kSteps - skipped;
  if (state.write_row + rows_written > state.capacity_rows) {
    // Only when more was fed than reserved.
    state.capacity_rows = std::max(state.write_row + rows_written, 2 * state.capacity_rows);
    state.output.resize(static_cast<size_t>(state.capacity_rows) * kBands);
  }
  std::memcpy(&state.output[static_cast<size_t>(state.write_row) * kBands],
              state.loudness[skipped], sizeof(double) * kBands * rows_written);
  state.write_row += rows_written;
  state.row_count += (state.fill + kStep - 1) / kStep - skipped;
  state.fill = 0;
}

// The last kHistory samples of the stream move to its front for the next
// frame.
void keep_history(PeaqState& state) {
  std::memcpy(state.stream, state.stream + kFrameSize, sizeof(double) * kHistory);
}

}  // namespace

void process_frame(PeaqState& state) {
  apply_gain(state);
  run_filter_bank(state);
  compute_spread_factors(state);
  spread_bands(state);
  smooth_bands(state);
  compute_specific_loudness(state);
  append_rows(state);
  keep_history(state);
}

}  // namespace mld
