#include "mld/peaq_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <ostream>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "mld/peaq_band_table.h"
#include "mld/peaq_stages.h"
#include "mld/peaq_state.h"
#include "mld/reference/peaq_engine.h"
#include "mld/reference/peaq_state.h"
#include "lib/src/wav.h"
#include "support/raw_audio.h"

namespace mld {

// Test names and messages show the instruction set by name.
void PrintTo(Isa isa, std::ostream* out) { *out << isa_name(isa); }

namespace {

constexpr int32_t kFrame = 1920;

struct Rows {
  std::vector<double> values;
  int32_t rows = 0;
  bool operator==(const Rows&) const = default;
};

// The fast engine over the whole stream, fed in chunks of the given sizes
// (cycled).
Rows run(const std::vector<float>& samples, double level, const std::vector<int32_t>& chunks) {
  struct Deleter {
    void operator()(PeaqState* state) const { peaq_destroy(state); }
  };
  std::unique_ptr<PeaqState, Deleter> state(peaq_create(level));
  EXPECT_NE(state, nullptr);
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

// The straightforward engine, fed in one call.
Rows run_reference(const std::vector<float>& samples, double level) {
  reference::PeaqState* state = reference::peaq_create(level);
  EXPECT_NE(state, nullptr);
  reference::peaq_reserve(state, static_cast<int32_t>(samples.size()));
  reference::peaq_feed(state, samples.data(), static_cast<int32_t>(samples.size()));
  reference::peaq_flush(state);
  const PeaqResult result = reference::peaq_result(state);
  Rows rows{std::vector<double>(result.data, result.data + result.rows * result.bands),
            result.rows};
  reference::peaq_destroy(state);
  return rows;
}

// Bit patterns, so that the comparison also tells +0 from −0 and sees NaNs.
testing::AssertionResult same_bits(const Rows& fast, const Rows& oracle) {
  if (fast.rows != oracle.rows || fast.values.size() != oracle.values.size()) {
    return testing::AssertionFailure()
           << "rows: fast " << fast.rows << ", reference " << oracle.rows;
  }
  for (size_t i = 0; i < fast.values.size(); ++i) {
    if (std::bit_cast<uint64_t>(fast.values[i]) != std::bit_cast<uint64_t>(oracle.values[i])) {
      char text[160];
      std::snprintf(text, sizeof text, "row %zu band %zu: fast %a, reference %a", i / kBands,
                    i % kBands, fast.values[i], oracle.values[i]);
      return testing::AssertionFailure() << text;
    }
  }
  return testing::AssertionSuccess();
}

std::vector<float> noise(size_t n, uint32_t seed, float amplitude = 1.0f) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> dist(-amplitude, amplitude);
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

// A sweep from 20 Hz to 20 kHz: every band in turn.
std::vector<float> chirp(size_t n, double amplitude) {
  std::vector<float> out(n);
  const double seconds = n / 48000.0;
  const double rate = std::log(1000.0) / seconds;
  for (size_t i = 0; i < n; ++i) {
    const double t = i / 48000.0;
    const double phase = 2.0 * std::numbers::pi * 20.0 * (std::exp(rate * t) - 1.0) / rate;
    out[i] = static_cast<float>(amplitude * std::sin(phase));
  }
  return out;
}

// The committed speech clip (tests/fixtures/loudness/make_speech.sh).
std::vector<float> speech() {
  return sonivex::testing::read_raw_s16(std::string(SONIVEX_FIXTURES_DIR) + "/loudness/speech.s16");
}

TEST(PeaqBandTableTest, AllBandsShareTheGroupDelay) {
  for (const BandSpec& band : kBandTable) EXPECT_EQ(band.length / 2 + band.delay, 729) << band.fc;
  EXPECT_EQ(kBandTable[0].fc, 50.0f);
  EXPECT_EQ(kBandTable[39].fc, 18000.02f);
}

TEST(PeaqEngineTest, SilenceGivesZeroLoudnessAtAnyLevel) {
  const std::vector<float> silence(3 * kFrame + 500, 0.0f);
  for (double level : {0.0, 92.0, 140.0}) {
    const Rows rows = run(silence, level);
    EXPECT_EQ(rows.rows, 3 * 20 + 6 - 1);
    for (double v : rows.values) ASSERT_EQ(std::bit_cast<uint64_t>(v), 0u) << "level " << level;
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
  PeaqState* state = peaq_create(92);
  peaq_reserve(state, 0);
  peaq_flush(state);
  EXPECT_EQ(peaq_result(state).rows, 0);
  peaq_destroy(state);
  peaq_destroy(nullptr);
}

TEST(PeaqEngineTest, FeedingMoreThanReservedGrowsTheOutput) {
  const std::vector<float> x = noise(10 * kFrame + 17, 3);
  PeaqState* state = peaq_create(92);
  peaq_reserve(state, 100);
  peaq_feed(state, x.data(), static_cast<int32_t>(x.size()));
  peaq_flush(state);
  const PeaqResult result = peaq_result(state);
  ASSERT_EQ(result.rows, 200);
  EXPECT_EQ(std::vector<double>(result.data, result.data + 200 * kBands), run(x, 92).values);
  peaq_destroy(state);
}

// Level L on x is level 0 on x scaled by 10^(L/20) and rounded to float.
TEST(PeaqEngineTest, PlaybackLevelOnlyScalesTheInput) {
  const std::vector<float> x = noise(2 * kFrame + 700, 5);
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
    const Rows rows = run(sine(4 * kFrame, c.hz, 0.1), 92);
    const double* row = &rows.values[60 * kBands];
    EXPECT_EQ(std::max_element(row, row + kBands) - row, c.band) << c.hz;
    const Rows louder = run(sine(4 * kFrame, c.hz, 0.2), 92);
    EXPECT_GT(louder.values[60 * kBands + c.band], row[c.band]) << c.hz;
  }
}

// The fast engine against the straightforward one, bit for bit, on signals
// that reach every path: real speech, noise, tones in the lowest and highest
// bands, a sweep, silence, full scale, levels from far below to far above the
// default, and samples that are not numbers or infinite.
struct OracleCase {
  const char* name;
  std::vector<float> samples;
  double level;
};

std::vector<OracleCase> oracle_cases() {
  std::vector<OracleCase> cases;
  const std::vector<float> talk = speech();
  for (double level : {92.0, 0.0, -40.0, 130.0, 250.0}) {
    cases.push_back({"speech", talk, level});
  }
  cases.push_back({"quiet speech", [&] {
                     std::vector<float> x = talk;
                     for (float& v : x) v *= 1e-4f;
                     return x;
                   }(),
                   92});
  for (double level : {92.0, 0.0, 180.0}) {
    cases.push_back({"white noise", noise(48000, 21), level});
  }
  cases.push_back({"faint noise", noise(30000, 22, 1e-6f), 92});
  cases.push_back({"subnormal noise", noise(12000, 23, 1e-40f), 0});
  cases.push_back({"tone 50 Hz", sine(20000, 50, 0.5), 92});
  cases.push_back({"tone 1 kHz", sine(20000, 1000, 0.3), 92});
  cases.push_back({"tone 18 kHz", sine(20000, 18000, 0.3), 92});
  cases.push_back({"sweep", chirp(48000, 0.7), 92});
  cases.push_back({"silence", std::vector<float>(9000, 0.0f), 92});
  cases.push_back({"negative zeros", std::vector<float>(9000, -0.0f), 92});
  cases.push_back({"full scale square", [] {
                     std::vector<float> x(20000);
                     for (size_t i = 0; i < x.size(); ++i) x[i] = (i / 24) % 2 ? 1.0f : -1.0f;
                     return x;
                   }(),
                   92});
  cases.push_back({"full scale constant", std::vector<float>(20000, 1.0f), 92});
  cases.push_back({"largest float", std::vector<float>(5000, 3.4028235e38f), 0});
  cases.push_back({"overflow through the gain", noise(8000, 24, 3e38f), 92});
  for (const float special : {std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity()}) {
    std::vector<float> x = noise(15000, 25, 0.5f);
    x[7000] = special;
    cases.push_back({"noise with a NaN or an infinity", x, 92});
  }
  {
    // The special sample only late in the stream: every band's filter runs
    // into it after the frames before it are done.
    std::vector<float> x = talk;
    x[90000] = std::numeric_limits<float>::infinity();
    cases.push_back({"speech with a late infinity", x, 92});
  }
  return cases;
}

TEST(PeaqEngineOracleTest, SameBitsAsTheStraightforwardEngine) {
  for (const OracleCase& c : oracle_cases()) {
    EXPECT_TRUE(same_bits(run(c.samples, c.level), run_reference(c.samples, c.level)))
        << c.name << " at " << c.level << " dB";
  }
}

// The speech and music-like WAV files of the examples and the end-to-end
// tests (made by espeak-ng, sox and ffmpeg), every channel.
TEST(PeaqEngineOracleTest, SameBitsOnTheWavFixtures) {
  const std::string e2e = std::string(SONIVEX_FIXTURES_DIR) + "/e2e/";
  const std::string examples = std::string(SONIVEX_EXAMPLES_DIR) + "/";
  const std::vector<std::string> paths = {
      examples + "ref.wav",        examples + "cut.wav",           e2e + "speech_ref.wav",
      e2e + "speech_cut.wav",      e2e + "square_cut.wav",         e2e + "stereo_ref.wav",
      e2e + "tone_clipped.wav",    e2e + "tone_longer.wav",        e2e + "zero_right_cut.wav",
      e2e + "tone_44k.wav"};
  for (const std::string& path : paths) {
    const sonivex::Result<sonivex::WavData> read = sonivex::WavData::read(path);
    ASSERT_TRUE(read.ok()) << path << ": " << read.status().message();
    const sonivex::WavData& wav = read.value();
    for (uint16_t ch = 0; ch < wav.channels; ++ch) {
      const std::vector<float> x = wav.channel(ch);
      EXPECT_TRUE(same_bits(run(x, 92), run_reference(x, 92))) << path << " channel " << ch;
    }
  }
}

// Chunk sizes from 0 to several frames, drawn at random, against the oracle
// fed in one call.
TEST(PeaqEngineOracleTest, RandomChunkingGivesTheSameBits) {
  const std::vector<float> talk = speech();
  std::mt19937 rng(11);
  std::uniform_int_distribution<int32_t> size(0, 3 * kFrame);
  for (int round = 0; round < 4; ++round) {
    std::vector<int32_t> chunks(50);
    for (int32_t& c : chunks) c = size(rng);
    chunks[0] = std::max(chunks[0], 1);
    EXPECT_TRUE(same_bits(run(talk, 92, chunks), run_reference(talk, 92))) << "round " << round;
  }
  EXPECT_TRUE(same_bits(run(talk, 92, {1}), run_reference(talk, 92)));
  EXPECT_TRUE(same_bits(run(talk, 92, {1919}), run_reference(talk, 92)));
}

// Rows read and dropped after every chunk, with the output reserved for one
// chunk only, against the oracle fed in one call: dropping changes no row, not
// the dropped first step of the stream, nor the rows of the last partial frame.
TEST(PeaqEngineOracleTest, DroppingRowsAsTheyComeGivesTheSameBits) {
  const std::vector<float> talk = speech();
  struct Case {
    int32_t chunk;
    int32_t drop_limit;  // rows dropped at most per chunk (the rest later)
  };
  const Case cases[] = {{1, 1}, {95, 3}, {1920, 1000}, {4801, 7}, {48000, 1000000}};
  for (const Case& c : cases) {
    PeaqState* state = peaq_create(92);
    ASSERT_NE(peaq_reserve(state, c.chunk), nullptr);
    Rows taken;
    const auto take = [&](int32_t limit) {
      const PeaqResult result = peaq_result(state);
      const int32_t n = std::min(result.rows, limit);
      taken.values.insert(taken.values.end(), result.data, result.data + n * result.bands);
      taken.rows += n;
      peaq_drop_rows(state, n);
    };
    for (size_t pos = 0; pos < talk.size(); pos += static_cast<size_t>(c.chunk)) {
      const size_t size = std::min<size_t>(static_cast<size_t>(c.chunk), talk.size() - pos);
      peaq_feed(state, talk.data() + pos, static_cast<int32_t>(size));
      take(c.drop_limit);
    }
    peaq_flush(state);
    take(INT32_MAX);
    EXPECT_EQ(peaq_result(state).rows, 0);
    peaq_drop_rows(state, 5);  // nothing left: nothing happens
    EXPECT_EQ(peaq_result(state).rows, 0);
    EXPECT_TRUE(same_bits(taken, run_reference(talk, 92))) << "chunk " << c.chunk;
    peaq_destroy(state);
  }
}

// A stream of many frames, speech over changing noise, where rounding in the
// recursive filters has long to accumulate.
TEST(PeaqEngineOracleTest, LongStreamGivesTheSameBits) {
  const std::vector<float> talk = speech();
  std::vector<float> x = noise(20 * 48000, 31, 0.01f);
  for (size_t i = 0; i < x.size(); ++i) {
    const float fade = static_cast<float>((i / 48000) % 4) * 0.5f;
    x[i] = x[i] * fade + talk[i % talk.size()];
  }
  EXPECT_TRUE(same_bits(run(x, 92), run_reference(x, 92)));
}

// Every version of the stages that this build compiles, each a test of its
// own (the dispatch runs only one of them in the other tests). A version this
// build leaves out, or one this CPU cannot run, shows as skipped with the
// reason.
class PeaqEngineVersionTest : public testing::TestWithParam<Isa> {
 protected:
  void SetUp() override {
    const Isa isa = GetParam();
    if (!isa_compiled(isa)) {
      GTEST_SKIP() << "this build has no " << isa_name(isa)
                   << " version of the stages (SONIVEX_ENGINE_ISA)";
    }
    if (!cpu_supports(isa)) GTEST_SKIP() << "this CPU lacks " << isa_name(isa);
    ASSERT_TRUE(use_instruction_set(isa));
    ASSERT_EQ(stage_instruction_set(), isa);
  }
  void TearDown() override { use_instruction_set(startup_instruction_set()); }
};

std::string version_test_name(const testing::TestParamInfo<Isa>& info) {
  switch (info.param) {
    case Isa::kAvx2:
      return "AVX2";
    case Isa::kAvx512:
      return "AVX512F";
    case Isa::kBaseline:
      break;
  }
  return "Baseline";
}

INSTANTIATE_TEST_SUITE_P(EveryInstructionSet, PeaqEngineVersionTest, testing::ValuesIn(kAllIsas),
                         version_test_name);

// Speech fed in chunks that straddle frames, samples that are not numbers or
// infinite, and loud noise at a level far above the default.
TEST_P(PeaqEngineVersionTest, SameBitsAsTheStraightforwardEngine) {
  const std::vector<float> talk = speech();
  std::vector<float> special = noise(15000, 26, 0.5f);
  special[5000] = std::numeric_limits<float>::quiet_NaN();
  special[11000] = std::numeric_limits<float>::infinity();
  const std::vector<float> loud = noise(20000, 27);
  EXPECT_TRUE(same_bits(run(talk, 92, {1000}), run_reference(talk, 92)));
  EXPECT_TRUE(same_bits(run(special, 92), run_reference(special, 92)));
  EXPECT_TRUE(same_bits(run(loud, 200), run_reference(loud, 200)));
}

// The float accumulator of the smoothing window absorbs most errors in the
// last bits of the stages before it, so the output alone would miss them:
// frame by frame, with each version of the stages, the ear-weighted filter
// outputs, the spreading factors and the band energies against the oracle's,
// bit for bit.
TEST_P(PeaqEngineVersionTest, IntermediateStagesGiveTheSameBits) {
  std::vector<float> x = speech();
  x[30000] = std::numeric_limits<float>::quiet_NaN();  // band states stay NaN from here
  reference::PeaqState* oracle = reference::peaq_create(92);
  PeaqState* fast = peaq_create(92);
  reference::peaq_reserve(oracle, static_cast<int32_t>(x.size()));
  peaq_reserve(fast, static_cast<int32_t>(x.size()));
  for (size_t start = 0; start + kFrame <= x.size(); start += kFrame) {
    const int frame = static_cast<int>(start / kFrame);
    std::copy_n(x.data() + start, kFrame, oracle->frames.input);
    std::copy_n(x.data() + start, kFrame, fast->frames.input);
    oracle->frames.fill = fast->frames.fill = kFrame;
    reference::apply_gain(*oracle);
    reference::run_filter_bank(*oracle);
    reference::apply_ear_weighting(*oracle);
    process_frame(*fast);
    size_t differences = 0;
    for (int k = 0; k < kBands; ++k) {
      for (int m = 0; m < kSubSteps; ++m) {
        differences += std::bit_cast<uint64_t>(oracle->re[k][m]) !=
                       std::bit_cast<uint64_t>(fast->re[k][m]);
        differences += std::bit_cast<uint64_t>(oracle->im[k][m]) !=
                       std::bit_cast<uint64_t>(fast->im[k][m]);
      }
    }
    EXPECT_EQ(differences, 0u) << "filter outputs, frame " << frame;
    reference::spread_bands(*oracle);
    reference::compute_energies(*oracle);
    differences = 0;
    for (int k = 0; k < kBands; ++k) {
      differences += std::bit_cast<uint64_t>(oracle->spread_state[k]) !=
                     std::bit_cast<uint64_t>(fast->spread_state[k]);
      for (int m = 0; m < kSubSteps; ++m) {
        differences += std::bit_cast<uint64_t>(oracle->re[k][m]) !=
                       std::bit_cast<uint64_t>(fast->energy[kWindowCarry + m][k]);
      }
    }
    EXPECT_EQ(differences, 0u) << "spreading and energies, frame " << frame;
    reference::smooth_and_decimate(*oracle);
    reference::add_internal_noise(*oracle);
    reference::smooth_over_time(*oracle);
    reference::compute_specific_loudness(*oracle);
    reference::append_rows(*oracle);
  }
  reference::peaq_destroy(oracle);
  peaq_destroy(fast);
}

}  // namespace
}  // namespace mld
