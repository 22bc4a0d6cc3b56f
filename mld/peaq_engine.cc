#include "mld/peaq_engine.h"

#include <cmath>
#include <new>
#include <numbers>

#include "mld/peaq_state.h"

namespace mld {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kSampleRate = kPeaqSampleRate;

void set_resonator(ResonatorLanes& r, int lane, double theta, double n, double weight,
                   double phi) {
  r.rotation_re[lane] = std::cos(theta);
  r.rotation_im[lane] = std::sin(theta);
  r.comb_re[lane] = -std::cos(n * theta);
  r.comb_im[lane] = -std::sin(n * theta);
  r.weight_re[lane] = weight * std::cos(phi);
  r.weight_im[lane] = weight * std::sin(phi);
}

// The Hann window (4/N)·sin²(πm/N) is (2/N) − (1/N)·(e^{j2πm/N} + e^{−j2πm/N}),
// so the windowed complex exponential at θ_M splits into three plain sliding
// sums at θ_M and θ_M ∓ 2π/N; e^{jφ} moves the window's centre to m = N/2.
void set_band_filter(PeaqState& state, int k) {
  const BandSpec& band = kBandTable[k];
  FilterBlock& block = state.filters[k / kLanes];
  const int lane = k % kLanes;
  const double fc = band.fc;
  const double n = band.length;
  const double w = (fc * kPi) / kSampleRate;
  const double phi = -w * n;
  set_resonator(block.lower, lane, 2.0 * (w - kPi / n), n, -1.0 / n, phi);
  set_resonator(block.middle, lane, 2.0 * w, n, 2.0 / n, phi);
  set_resonator(block.upper, lane, 2.0 * (w + kPi / n), n, -1.0 / n, phi);
  state.new_start[k] = kHistory - band.delay;
  state.old_start[k] = kHistory - band.delay - band.length;
}

// Squares are written as products. Where a formula leaves the grouping open,
// it is read from left to right: 0.042 × 100/fc is (0.042 × 100)/fc. Constants
// that a stage uses in single precision are rounded here, once.
void set_band_constants(PeaqState& state, int k) {
  const double fc = kBandTable[k].fc;
  const double f = fc / 1000.0;  // kHz
  const double d = f - 3.3;
  const double ear_db =
      -2.184 * std::pow(f, -0.8) + 6.5 * std::exp(-0.6 * (d * d)) - 0.001 * std::pow(f, 3.6);
  state.ear_weight[k] = std::pow(10.0, ear_db / 20.0);
  state.slope_offset[k] = 230.0 / fc + 24.0;

  const double internal_noise = std::pow(10.0, 0.1456 * std::pow(f, -0.8));
  state.internal_noise[k] = static_cast<float>(internal_noise);

  const double row_samples = kPeaqRowSamples;
  const double smooth_coef = std::exp(-row_samples / (kSampleRate * (0.008 + 0.042 * 100.0 / fc)));
  const float a = static_cast<float>(smooth_coef);
  state.smooth_a[k] = a;
  state.smooth_b[k] = 1.0f - a;

  const double threshold = std::pow(10.0, 0.364 * std::pow(f, -0.8));
  const double q = fc / 1600.0;
  const double threshold_index =
      std::pow(10.0, 0.1 * (-2.0 - 2.05 * std::atan(fc / 4000.0) - 0.75 * std::atan(q * q)));
  const double e_t = static_cast<float>(threshold);
  const double s = static_cast<float>(threshold_index);
  state.threshold[k] = e_t;
  state.threshold_index[k] = s;
  state.loudness_scale[k] = static_cast<float>(std::pow((e_t / 10000.0) / s, 0.23) * 0.759234);
}

// cos²((i − 11)·π/24): peaks at i = 11, and the 24 taps sum to 12.
void set_window(PeaqState& state) {
  for (int i = 0; i < kWindowTaps; ++i) {
    const double c = std::cos((i - 11) * kPi / 24.0);
    state.window[i] = c * c;
  }
}

}  // namespace

PeaqState* peaq_create(double playback_level) {
  PeaqState* state = new (std::nothrow) PeaqState();
  if (state == nullptr) return nullptr;
  state->gain = std::pow(10.0, playback_level / 20.0);
  for (int k = 0; k < kBands; ++k) {
    set_band_filter(*state, k);
    set_band_constants(*state, k);
  }
  set_window(*state);
  return state;
}

double* peaq_reserve(PeaqState* state, int32_t total) {
  return reserve_rows(state->frames, total);
}

void peaq_feed(PeaqState* state, const float* samples, int32_t count) {
  feed_samples(state->frames, samples, count, [state] { process_frame(*state); });
}

void peaq_flush(PeaqState* state) {
  flush_samples(state->frames, [state] { process_frame(*state); });
}

PeaqResult peaq_result(const PeaqState* state) { return stream_result(state->frames); }

void peaq_drop_rows(PeaqState* state, int32_t rows) { drop_rows(state->frames, rows); }

void peaq_destroy(PeaqState* state) { delete state; }

}  // namespace mld
