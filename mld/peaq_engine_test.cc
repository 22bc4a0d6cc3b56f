#include "mld/peaq_engine.h"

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

#include "mld/peaq_state.h"
#include "support/raw_audio.h"

namespace mld {
namespace {

struct StateDeleter {
  void operator()(PeaqState* state) const { peaq_destroy(state); }
};
using State = std::unique_ptr<PeaqState, StateDeleter>;

State create(double level) {
  State state(peaq_create(level));
  EXPECT_NE(state, nullptr);
  return state;
}

struct Rows {
  std::vector<double> values;
  int32_t rows = 0;
  bool operator==(const Rows&) const = default;
};

// Runs the whole stream, fed in chunks of the given sizes (cycled).
Rows run(const std::vector<float>& samples, double level, const std::vector<int32_t>& chunks) {
  State state = create(level);
  peaq_reserve(state.get(), static_cast<int32_t>(samples.size()));
  size_t pos = 0;
  for (size_t c = 0; pos < samples.size(); ++c) {
    const size_t size = std::min<size_t>(chunks[c % chunks.size()], samples.size() - pos);
    peaq_feed(state.get(), samples.data() + pos, static_cast<int32_t>(size));
    pos += size;
  }
  peaq_flush(state.get());
  const PeaqResult result = peaq_result(state.get());
  EXPECT_EQ(result.bands, kBands);
  return {std::vector<double>(result.data, result.data + result.rows * result.bands), result.rows};
}

Rows run(const std::vector<float>& samples, double level) {
  return run(samples, level, {static_cast<int32_t>(samples.size())});
}

std::vector<float> noise(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
  std::vector<float> out(n);
  for (float& x : out) x = dist(rng);
  return out;
}

std::vector<float> sine(size_t n, double hz, double amplitude) {
  std::vector<float> out(n);
  for (size_t i = 0; i < n; ++i) {
    out[i] = static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * hz * i / 48000.0));
  }
  return out;
}

// The committed speech clip (tests/fixtures/loudness/make_speech.sh).
std::vector<float> speech() {
  return sonivex::testing::read_raw_s16(std::string(SONIVEX_FIXTURES_DIR) + "/loudness/speech.s16");
}

std::string six_digits(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", v);
  return text;
}

TEST(PeaqBandTableTest, AllBandsShareTheGroupDelay) {
  for (const BandSpec& band : kBandTable) EXPECT_EQ(band.length / 2 + band.delay, 729) << band.fc;
  EXPECT_EQ(kBandTable[0].fc, 50.0f);
  EXPECT_EQ(kBandTable[39].fc, 18000.02f);
}

TEST(PeaqCreateTest, PerBandConstantsMatchTheirTellingRows) {
  State state = create(92);
  struct Row {
    int band;
    const char* ear_weight;
    const char* internal_noise;
    const char* smooth_coef;
    const char* threshold;
    const char* threshold_index;
  };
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

TEST(PeaqCreateTest, GainAndWindow) {
  EXPECT_EQ(create(0)->gain, 1.0);
  EXPECT_NEAR(create(92)->gain, 39810.717, 0.001);
  State state = create(0);
  for (const SmoothingWindow& window : state->window) {
    EXPECT_EQ(window.length, 24);
    double sum = 0;
    for (double c : window.coefficients) sum += c;
    EXPECT_NEAR(sum, 12.0, 1e-14);
    EXPECT_EQ(window.coefficients[11], 1.0);
    // cos²(π/2) in doubles: tiny, not zero, and part of the sum.
    EXPECT_GT(window.coefficients[23], 3.6e-33);
    EXPECT_LT(window.coefficients[23], 3.8e-33);
  }
}

// The recursive resonators against the filter they stand for: the sum over
// m = 1..N of (4/N)·sin²(πm/N)·e^{jθ_M(m − N/2)}·x(n − D − m). Three frames of
// noise, so that the delay lines carry samples across frame boundaries.
TEST(PeaqFilterBankTest, RecursionEqualsHannWindowedComplexExponential) {
  State state = create(0);
  const std::vector<float> x = noise(3 * kFrameSize, 7);
  std::vector<double> re(3 * kBands * kSubSteps), im(re.size());
  for (int frame = 0; frame < 3; ++frame) {
    std::copy_n(x.data() + frame * kFrameSize, kFrameSize, state->input);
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
      taps[j] = (4.0L / n_len * s * s) * std::polar(1.0L, theta * (j - n_len / 2.0L));
    }
    for (int frame = 0; frame < 3; ++frame) {
      for (int m = 0; m < kSubSteps; ++m) {
        const long n = frame * kFrameSize + m * kSubStep;
        std::complex<long double> direct = 0;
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

TEST(PeaqWindowTest, ConstantEnergyGivesItsScaledValueOnceTheHistoryIsFull) {
  State state = create(0);
  const double energy = 1234.5;
  for (auto& band : state->re) std::fill(std::begin(band), std::end(band), energy);
  smooth_and_decimate(*state);
  for (int k = 0; k < kBands; ++k) {
    EXPECT_LT(state->re[k][0], 0.9761 * energy * 0.9) << "history starts from rest";
    for (int t = 3; t < kSteps; ++t)
      EXPECT_NEAR(state->re[k][t], 0.9761 * energy, 0.9761 * energy * 1e-6);
  }
}

TEST(PeaqEngineTest, SilenceGivesZeroLoudnessAtAnyLevel) {
  const std::vector<float> silence(3 * kFrameSize + 500, 0.0f);
  for (double level : {0.0, 92.0, 140.0}) {
    const Rows rows = run(silence, level);
    EXPECT_EQ(rows.rows, 3 * 20 + 6 - 1);
    for (double v : rows.values) ASSERT_EQ(v, 0.0) << "level " << level;
  }
}

TEST(PeaqEngineTest, RowCountFollowsFedSamplesOnly) {
  struct Case {
    int32_t fed;
    int32_t rows;
  };
  const Case cases[] = {{1, 0},     {96, 0},    {97, 1},    {1919, 19},
                        {1920, 19}, {1921, 20}, {3840, 39}, {5000, 52}};
  for (const Case& c : cases) {
    EXPECT_EQ(run(noise(c.fed, 1), 92).rows, c.rows) << c.fed;
  }
}

TEST(PeaqEngineTest, FlushWithNothingFedLeavesNoRows) {
  State state = create(92);
  peaq_reserve(state.get(), 0);
  peaq_flush(state.get());
  EXPECT_EQ(peaq_result(state.get()).rows, 0);
}

TEST(PeaqEngineTest, FeedingMoreThanReservedGrowsTheOutput) {
  const std::vector<float> x = noise(10 * kFrameSize + 17, 3);
  State state = create(92);
  peaq_reserve(state.get(), 100);
  peaq_feed(state.get(), x.data(), static_cast<int32_t>(x.size()));
  peaq_flush(state.get());
  const PeaqResult result = peaq_result(state.get());
  ASSERT_EQ(result.rows, 200);
  EXPECT_EQ(std::vector<double>(result.data, result.data + 200 * kBands), run(x, 92).values);
}

TEST(PeaqEngineTest, ChunkingDoesNotChangeTheRows) {
  const std::vector<float> x = speech();
  ASSERT_EQ(x.size(), 96000u);
  const std::vector<float> clip(x.begin() + 20000, x.begin() + 20000 + 4 * kFrameSize + 333);
  const Rows whole = run(clip, 92);
  EXPECT_EQ(run(clip, 92, {1}), whole);
  EXPECT_EQ(run(clip, 92, {1919}), whole);
  EXPECT_EQ(run(clip, 92, {kFrameSize}), whole);
  std::mt19937 rng(11);
  std::uniform_int_distribution<int32_t> size(0, 3000);
  std::vector<int32_t> random_chunks(64);
  for (int32_t& c : random_chunks) c = size(rng);
  random_chunks[0] = std::max(random_chunks[0], 1);
  EXPECT_EQ(run(clip, 92, random_chunks), whole);
}

// Level L on x is level 0 on x scaled by 10^(L/20) and rounded to float.
TEST(PeaqEngineTest, PlaybackLevelOnlyScalesTheInput) {
  const std::vector<float> x = noise(2 * kFrameSize + 700, 5);
  for (double level : {92.0, -20.0}) {
    const double gain = std::pow(10.0, level / 20.0);
    std::vector<float> scaled(x.size());
    for (size_t i = 0; i < x.size(); ++i)
      scaled[i] = static_cast<float>(static_cast<double>(x[i]) * gain);
    EXPECT_EQ(run(x, level), run(scaled, 0)) << level;
  }
}

// A loud tone is loudest in the band around its frequency, and louder input
// gives more loudness.
TEST(PeaqEngineTest, ToneIsLoudestInItsBand) {
  struct Case {
    double hz;
    int band;
  };
  for (const Case c : {Case{1000, 11}, Case{250, 3}, Case{6544, 29}}) {
    const Rows rows = run(sine(4 * kFrameSize, c.hz, 0.1), 92);
    const double* row = &rows.values[60 * kBands];
    EXPECT_EQ(std::max_element(row, row + kBands) - row, c.band) << c.hz;
    const Rows louder = run(sine(4 * kFrameSize, c.hz, 0.2), 92);
    EXPECT_GT(louder.values[60 * kBands + c.band], row[c.band]) << c.hz;
  }
}

}  // namespace
}  // namespace mld
