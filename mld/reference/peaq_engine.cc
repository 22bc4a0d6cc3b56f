#include "mld/reference/peaq_engine.h"

#include <cmath>
#include <new>
#include <numbers>

#include "mld/reference/peaq_state.h"

namespace mld::reference {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kSampleRate = 48000.0;  // written out again on purpose, see peaq_state.h

void set_resonator(Resonator& r, double theta, double n, double weight, double phi) {
  r.rotation_re = std::cos(theta);
  r.rotation_im = std::sin(theta);
  r.comb_re = -std::cos(n * theta);
  r.comb_im = -std::sin(n * theta);
  r.weight_re = weight * std::cos(phi);
  r.weight_im = weight * std::sin(phi);
}

// The Hann window (4/N)·sin²(πm/N) is (2/N) − (1/N)·(e^{j2πm/N} + e^{−j2πm/N}),
// so the windowed complex exponential at θ_M splits into three plain sliding
// sums at θ_M and θ_M ∓ 2π/N; e^{jφ} moves the window's centre to m = N/2.
void set_band_filter(BandFilter& filter, const BandSpec& band) {
  const double fc = band.fc;
  const double n = band.length;
  const double w = (fc * kPi) / kSampleRate;
  const double phi = -w * n;
  set_resonator(filter.lower, 2.0 * (w - kPi / n), n, -1.0 / n, phi);
  set_resonator(filter.middle, 2.0 * w, n, 2.0 / n, phi);
  set_resonator(filter.upper, 2.0 * (w + kPi / n), n, -1.0 / n, phi);
  filter.length = band.length;
  filter.delay = band.delay;
}

// Squares are written as products. Where a formula leaves the grouping open,
// it is read from left to right: 0.042 × 100/fc is (0.042 × 100)/fc.
void set_band_constants(PeaqState& state, int k) {
  const double fc = kBandTable[k].fc;
  const double f = fc / 1000.0;  // kHz
  const double d = f - 3.3;
  const double ear_db =
      -2.184 * std::pow(f, -0.8) + 6.5 * std::exp(-0.6 * (d * d)) - 0.001 * std::pow(f, 3.6);
  state.ear_weight[k] = std::pow(10.0, ear_db / 20.0);
  state.internal_noise[k] = std::pow(10.0, 0.1456 * std::pow(f, -0.8));
  state.smooth_coef[k] = std::exp(-96.0 / (kSampleRate * (0.008 + 0.042 * 100.0 / fc)));
  state.threshold[k] = std::pow(10.0, 0.364 * std::pow(f, -0.8));
  const double q = fc / 1600.0;
  state.threshold_index[k] =
      std::pow(10.0, 0.1 * (-2.0 - 2.05 * std::atan(fc / 4000.0) - 0.75 * std::atan(q * q)));
}

// cos²((i − 11)·π/24): peaks at i = 11, and the 24 taps sum to 12.
void set_window(SmoothingWindow& window) {
  window.length = kWindowTaps;
  for (int i = 0; i < kWindowTaps; ++i) {
    const double c = std::cos((i - 11) * kPi / 24.0);
    window.coefficients[i] = c * c;
  }
}

}  // namespace

PeaqState* peaq_create(double playback_level) {
  PeaqState* state = new (std::nothrow) PeaqState();
  if (state == nullptr) return nullptr;
  state->gain = std::pow(10.0, playback_level / 20.0);
  for (int k = 0; k < kBands; ++k) {
    set_band_filter(state->filters[k], kBandTable[k]);
    set_band_constants(*state, k);
    set_window(state->window[k]);
  }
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

void peaq_destroy(PeaqState* state) { delete state; }

}  // namespace mld::reference
