// Frame processing of the loudness model: 1920 samples in, 20 rows of 40
// band loudness values out. All arithmetic is double precision except where a
// value is explicitly rounded to float; the rounding points are part of the
// model's digits.
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "mld/reference/peaq_state.h"

namespace mld::reference {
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

// out[n] = stream[n − delay] for the frame `in`, where `line` holds the
// previous frame of the same stream; afterwards `line` holds `in`.
// Requires 0 <= delay <= 1920.
void delay_frame(float line[kFrameSize], const float in[kFrameSize], int32_t delay,
                 float out[kFrameSize]) {
  for (int n = 0; n < delay; ++n) out[n] = line[kFrameSize - delay + n];
  for (int n = delay; n < kFrameSize; ++n) out[n] = in[n - delay];
  std::copy_n(in, kFrameSize, line);
}

// state ← ((state + x_new) + comb·x_old) × rotation, with real x_new, x_old.
void advance(Resonator& r, double x_new, double x_old) {
  const double a_re = (r.state_re + x_new) + r.comb_re * x_old;
  const double a_im = r.state_im + r.comb_im * x_old;
  r.state_re = a_re * r.rotation_re - a_im * r.rotation_im;
  r.state_im = a_re * r.rotation_im + a_im * r.rotation_re;
}

// Σ weight_g × state_g over L, then M, then U.
void read_out(const BandFilter& f, double& re, double& im) {
  re = f.lower.weight_re * f.lower.state_re - f.lower.weight_im * f.lower.state_im;
  im = f.lower.weight_re * f.lower.state_im + f.lower.weight_im * f.lower.state_re;
  re = re + (f.middle.weight_re * f.middle.state_re - f.middle.weight_im * f.middle.state_im);
  im = im + (f.middle.weight_re * f.middle.state_im + f.middle.weight_im * f.middle.state_re);
  re = re + (f.upper.weight_re * f.upper.state_re - f.upper.weight_im * f.upper.state_im);
  im = im + (f.upper.weight_re * f.upper.state_im + f.upper.weight_im * f.upper.state_re);
}

// max(v, floor), with a not-a-number v giving floor.
double at_least(double v, double floor) { return v > floor ? v : floor; }

}  // namespace

void apply_gain(PeaqState& state) {
  for (float& x : state.frames.input) x = static_cast<float>(static_cast<double>(x) * state.gain);
}

void run_filter_bank(PeaqState& state) {
  for (int k = 0; k < kBands; ++k) {
    BandFilter& f = state.filters[k];
    float x_new[kFrameSize];
    float x_old[kFrameSize];
    delay_frame(f.alignment_line, state.frames.input, f.delay, x_new);
    delay_frame(f.comb_line, x_new, f.length, x_old);
    for (int n = 0; n < kFrameSize; ++n) {
      // The read-out of a sub-step sees the states before its first sample.
      if (n % kSubStep == 0) read_out(f, state.re[k][n / kSubStep], state.im[k][n / kSubStep]);
      advance(f.lower, x_new[n], x_old[n]);
      advance(f.middle, x_new[n], x_old[n]);
      advance(f.upper, x_new[n], x_old[n]);
    }
  }
}

void apply_ear_weighting(PeaqState& state) {
  for (int k = 0; k < kBands; ++k) {
    for (int m = 0; m < kSubSteps; ++m) {
      state.re[k][m] *= state.ear_weight[k];
      state.im[k][m] *= state.ear_weight[k];
    }
  }
}

// Level-dependent spreading across bands. Upward, each band leaks into every
// higher band with a per-band factor that falls less steeply for loud bands;
// the leaked values come from the unspread matrix. Downward, a fixed factor.
// Sub-steps run in order, since the upward factors are smoothed over them.
void spread_bands(PeaqState& state) {
  for (int m = 0; m < kSubSteps; ++m) {
    double u_re[kBands];
    double u_im[kBands];
    for (int k = 0; k < kBands; ++k) {
      u_re[k] = state.re[k][m];
      u_im[k] = state.im[k][m];
    }
    for (int k = 0; k < kBands; ++k) {
      double r = state.re[k][m];
      double i = state.im[k][m];
      const double fc = kBandTable[k].fc;
      const double slope =
          at_least(230.0 / fc + 24.0 - 0.2 * (10.0 * std::log10(r * r + i * i)), 4.0);
      const double a = std::pow(kSpreadBase, slope);
      state.spread_state[k] = kSpreadKeep * state.spread_state[k] + kSpreadNew * a;
      for (int d = 1; d <= kBands - 1 - k; ++d) {
        r = r * state.spread_state[k];
        i = i * state.spread_state[k];
        u_re[k + d] += r;
        u_im[k + d] += i;
      }
    }
    double spread_re = 0.0;
    double spread_im = 0.0;
    for (int k = kBands - 1; k >= 0; --k) {
      spread_re = spread_re * kDownwardSpread + u_re[k];
      spread_im = spread_im * kDownwardSpread + u_im[k];
      state.re[k][m] = spread_re;
      state.im[k][m] = spread_im;
    }
  }
}

void compute_energies(PeaqState& state) {
  for (int k = 0; k < kBands; ++k) {
    for (int m = 0; m < kSubSteps; ++m) {
      state.re[k][m] = state.re[k][m] * state.re[k][m] + state.im[k][m] * state.im[k][m];
    }
  }
}

// Each group of 6 energies enters the window newest first; the weighted sum
// runs in a float accumulator (each term formed and added in double, the sum
// rounded back to float). Step t overwrites re[k][t], which no later group
// reads (group t reads from 6t on).
void smooth_and_decimate(PeaqState& state) {
  for (int k = 0; k < kBands; ++k) {
    SmoothingWindow& w = state.window[k];
    for (int t = 0; t < kSteps; ++t) {
      for (int i = w.length - 1; i >= kSubStepsPerStep; --i)
        w.history[i] = w.history[i - kSubStepsPerStep];
      for (int j = 0; j < kSubStepsPerStep; ++j) {
        w.history[j] = state.re[k][kSubStepsPerStep * t + kSubStepsPerStep - 1 - j];
      }
      float acc = 0.0f;
      for (int i = 0; i < w.length; ++i) {
        acc = static_cast<float>(static_cast<double>(acc) + w.coefficients[i] * w.history[i]);
      }
      state.re[k][t] = static_cast<double>(acc) * kWindowScale;
    }
  }
}

void add_internal_noise(PeaqState& state) {
  for (int k = 0; k < kBands; ++k) {
    const double noise = static_cast<float>(state.internal_noise[k]);
    for (int t = 0; t < kSteps; ++t) state.re[k][t] += noise;
  }
}

void smooth_over_time(PeaqState& state) {
  for (int k = 0; k < kBands; ++k) {
    const float a_single = static_cast<float>(state.smooth_coef[k]);
    const double a = a_single;
    const double b = 1.0f - a_single;
    double v = state.smooth_state[k];
    for (int t = 0; t < kSteps; ++t) {
      v = v * a + state.re[k][t] * b;
      state.re[k][t] = v;
    }
    state.smooth_state[k] = state.re[k][kSteps - 1];
  }
}

void compute_specific_loudness(PeaqState& state) {
  for (int k = 0; k < kBands; ++k) {
    const double e_t = static_cast<float>(state.threshold[k]);
    const double s = static_cast<float>(state.threshold_index[k]);
    const double c = static_cast<float>(std::pow((e_t / 10000.0) / s, 0.23) * 0.759234);
    for (int t = 0; t < kSteps; ++t) {
      const double x = (s * state.re[k][t]) / e_t + (1.0 - s);
      const double y = at_least(std::pow(x, 0.23) - 1.0, 0.0);
      state.re[k][t] = y * c;
    }
  }
}

// The frame's loudness, band-major in re, as rows for the shared shell.
void append_rows(PeaqState& state) {
  for (int k = 0; k < kBands; ++k) {
    for (int t = 0; t < kSteps; ++t) state.rows[t][k] = state.re[k][t];
  }
  mld::append_rows(state.frames, state.rows);
}

void process_frame(PeaqState& state) {
  apply_gain(state);
  run_filter_bank(state);
  apply_ear_weighting(state);
  spread_bands(state);
  compute_energies(state);
  smooth_and_decimate(state);
  add_internal_noise(state);
  smooth_over_time(state);
  compute_specific_loudness(state);
  append_rows(state);
}

}  // namespace mld::reference
