/*
 * Tests of the reference loudness engine, which reach into its state record and run single stages
 * on their own instead of process_frame. They check that peaq_create's per-band constants, gain
 * and smoothing windows match fixed values, that the recursive filter bank equals the
 * Hann-windowed filter it replaces over three frames of noise, and that smoothing turns a constant
 * energy into 0.9761 of itself once the window history is full.
 */
#include "mld/reference/peaq_engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <iterator>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "mld/reference/peaq_state.h"

namespace mld::reference {
namespace {

// Lets unique_ptr release states through peaq_destroy, so a state is freed even when an ASSERT
// ends a test early.
struct StateDeleter {
  void operator()(PeaqState* state) const { peaq_destroy(state); }
};
using State = std::unique_ptr<PeaqState, StateDeleter>;

State create(double level) {
  State state(peaq_create(level));
  EXPECT_NE(state, nullptr);
  return state;
}

// A fixed seed gives the same uniform samples in [-1, 1) on every run.
std::vector<float> noise(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
  std::vector<float> out(n);
  for (float& x : out) x = dist(rng);
  return out;
}

// Six significant digits as text, so the expected rows below are compared as strings, not with a
// tolerance.
std::string six_digits(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", v);
  return text;
}

TEST(PeaqReferenceCreateTest, PerBandConstantsMatchTheirTellingRows) {
  State state = create(92);
  struct Row {
    int band;
    const char* ear_weight;
    const char* internal_noise;
    const char* smooth_coef;
    const char* threshold;
    const char* threshold_index;
  };
  // Bands 0, 10, 20 and 39 span the table from the lowest to the highest band.
  const Row rows[] = {
      {0, "0.0632334", "39.7653", "0.978495", "9971.5", "0.62714"},
      {10, "0.767358", "1.46301", "0.856588", "2.58894", "0.544626"},
      {20, "1.55128", "1.16871", "0.812163", "1.47663", "0.389907"},
      {39, "0.0217472", "1.03376", "0.784338", "1.08655", "0.254447"},
  };
  for (const Row& row : rows) {
    const int k = row.band;
    EXPECT_EQ(six_digits(state->ear_weight[k]), row.ear_weight) << k;
    EXPECT_EQ(six_digits(state->internal_noise[k]), row.internal_noise) << k;
    EXPECT_EQ(six_digits(state->smooth_coef[k]), row.smooth_coef) << k;
    EXPECT_EQ(six_digits(state->threshold[k]), row.threshold) << k;
    EXPECT_EQ(six_digits(state->threshold_index[k]), row.threshold_index) << k;
  }
}

TEST(PeaqReferenceCreateTest, GainAndWindow) {
  EXPECT_EQ(create(0)->gain, 1.0);
  // 92 dB is a gain of 10^(92/20) = 10^4.6.
  EXPECT_NEAR(create(92)->gain, 39810.717, 0.001);
  State state = create(0);
  for (const SmoothingWindow& window : state->window) {
    EXPECT_EQ(window.length, 24);
    double sum = 0;
    for (double c : window.coefficients) sum += c;
    EXPECT_NEAR(sum, 12.0, 1e-14);
    // Tap 11 is cos²(0), exactly 1.
    EXPECT_EQ(window.coefficients[11], 1.0);
    // cos²(π/2) in doubles: tiny, not zero, and part of the sum.
    EXPECT_GT(window.coefficients[23], 3.6e-33);
    EXPECT_LT(window.coefficients[23], 3.8e-33);
  }
}

// The recursive resonators against the filter they stand for: the sum over
// m = 1..N of (4/N)·sin²(πm/N)·e^{jθ_M(m − N/2)}·x(n − D − m). Three frames of
// noise, so that the delay lines carry samples across frame boundaries.
TEST(PeaqReferenceFilterBankTest, RecursionEqualsHannWindowedComplexExponential) {
  State state = create(0);
  const std::vector<float> x = noise(3 * kFrameSize, 7);
  // run_filter_bank overwrites re and im on each call, so each frame's read-out is saved
  // frame-major, then band, then sub-step.
  std::vector<double> re(3 * kBands * kSubSteps), im(re.size());
  for (int frame = 0; frame < 3; ++frame) {
    // The input goes straight to run_filter_bank, skipping apply_gain (a gain of 1 at level 0) and
    // ear weighting.
    std::copy_n(x.data() + frame * kFrameSize, kFrameSize, state->frames.input);
    run_filter_bank(*state);
    for (int k = 0; k < kBands; ++k) {
      for (int m = 0; m < kSubSteps; ++m) {
        re[(frame * kBands + k) * kSubSteps + m] = state->re[k][m];
        im[(frame * kBands + k) * kSubSteps + m] = state->im[k][m];
      }
    }
  }
  double worst = 0;
  for (int k = 0; k < kBands; ++k) {
    const long double pi = std::numbers::pi_v<long double>;
    const int n_len = kBandTable[k].length;
    const int delay = kBandTable[k].delay;
    const long double theta = 2.0L * kBandTable[k].fc * pi / 48000.0L;
    std::vector<std::complex<long double>> taps(n_len + 1);
    for (int j = 1; j <= n_len; ++j) {
      const long double s = std::sin(pi * j / n_len);
      // Tap j of the direct filter: the Hann weight times the exponential whose phase is zero at j
      // = N/2.
      taps[j] = (4.0L / n_len * s * s) * std::polar(1.0L, theta * (j - n_len / 2.0L));
    }
    for (int frame = 0; frame < 3; ++frame) {
      for (int m = 0; m < kSubSteps; ++m) {
        // The read-out of sub-step m sees the state before sample n, so it covers x[n − D − 1]
        // back to x[n − D − N]; the loop stops at the stream's start, where the resonators began
        // from rest.
        const long n = frame * kFrameSize + m * kSubStep;
        std::complex<long double> direct = 0;
        // Summing |tap|·|sample| makes the error relative to the size of the terms, which stays
        // meaningful when the sum itself cancels; 1e-30 guards an all-zero start.
        long double magnitude = 0;
        for (int j = 1; j <= n_len && n - delay - j >= 0; ++j) {
          const long double sample = x[n - delay - j];
          direct += taps[j] * sample;
          magnitude += std::abs(taps[j]) * std::fabs(sample);
        }
        const size_t at = (frame * kBands + k) * kSubSteps + m;
        const double error = static_cast<double>(
            std::abs(std::complex<long double>(re[at], im[at]) - direct) / (magnitude + 1e-30L));
        worst = std::max(worst, error);
        // The recursion's rounding errors add up over the stream: about 2e-12
        // after three frames. A wrong delay or window is off by orders more.
        ASSERT_LT(error, 1e-10) << "band " << k << " frame " << frame << " sub-step " << m;
      }
    }
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.3g", worst);
  RecordProperty("worst_relative_error", text);
}

TEST(PeaqReferenceWindowTest, ConstantEnergyGivesItsScaledValueOnceTheHistoryIsFull) {
  State state = create(0);
  const double energy = 1234.5;
  // smooth_and_decimate reads its energies from re, so every band gets the same energy at every
  // sub-step.
  for (auto& band : state->re) std::fill(std::begin(band), std::end(band), energy);
  smooth_and_decimate(*state);
  for (int k = 0; k < kBands; ++k) {
    // At step 0 only the newest 6 of the 24 taps hold energy. From step 3 on, 24 energies have
    // entered, so the sum is 12·energy and the scale 0.9761/12 gives 0.9761·energy, within float
    // accumulator rounding.
    EXPECT_LT(state->re[k][0], 0.9761 * energy * 0.9) << "history starts from rest";
    for (int t = 3; t < kSteps; ++t)
      EXPECT_NEAR(state->re[k][t], 0.9761 * energy, 0.9761 * energy * 1e-6);
  }
}

}  // namespace
}  // namespace mld::reference
