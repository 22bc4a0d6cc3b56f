// Throughput of the loudness model engine over 10 s of 48 kHz audio, driven
// the way the adapter drives it (one feed of the whole channel), beside the
// straightforward engine that the tests hold it to. The audio_seconds counter
// is a rate: seconds of audio analysed per second of CPU time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "mld/library_math.h"
#include "mld/peaq_engine.h"
#include "mld/peaq_stages.h"
#include "mld/reference/peaq_engine.h"

namespace {

constexpr int32_t kSampleRate = static_cast<int32_t>(mld::kPeaqSampleRate);
constexpr int32_t kSeconds = 10;
constexpr int32_t kFrameSize = 1920;  // samples per frame of the engine

std::vector<float> noise() {
  std::mt19937 rng(1);
  std::uniform_real_distribution<float> dist(-0.5f, 0.5f);
  std::vector<float> out(kSampleRate * kSeconds);
  for (float& x : out) x = dist(rng);
  return out;
}

// The 2 s speech fixture (16-bit raw), repeated to 10 s.
std::vector<float> speech() {
  std::ifstream in(std::string(SONIVEX_FIXTURES_DIR) + "/loudness/speech.s16", std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
  std::vector<float> clip(bytes.size() / 2);
  for (size_t i = 0; i < clip.size(); ++i) {
    const auto lo = static_cast<uint8_t>(bytes[2 * i]);
    const auto hi = static_cast<uint8_t>(bytes[2 * i + 1]);
    clip[i] = static_cast<int16_t>(lo | (hi << 8)) / 32768.0f;
  }
  std::vector<float> out(kSampleRate * kSeconds);
  for (size_t i = 0; i < out.size() && !clip.empty(); ++i) out[i] = clip[i % clip.size()];
  return out;
}

template <typename State, State* (*create)(double), double* (*reserve)(State*, int32_t),
          void (*feed)(State*, const float*, int32_t), void (*flush)(State*),
          mld::PeaqResult (*result)(const State*), void (*destroy)(State*)>
void analyse(benchmark::State& state, const std::vector<float>& samples) {
  const auto n = static_cast<int32_t>(samples.size());
  for (auto _ : state) {
    State* engine = create(92.0);
    reserve(engine, n);
    feed(engine, samples.data(), n);
    flush(engine);
    benchmark::DoNotOptimize(result(engine).data);
    destroy(engine);
  }
  state.counters["audio_seconds"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * samples.size() / kSampleRate,
                         benchmark::Counter::kIsRate);
}

void fast(benchmark::State& state, const std::vector<float>& samples) {
  analyse<mld::PeaqState, mld::peaq_create, mld::peaq_reserve, mld::peaq_feed, mld::peaq_flush,
          mld::peaq_result, mld::peaq_destroy>(state, samples);
}

void straightforward(benchmark::State& state, const std::vector<float>& samples) {
  namespace ref = mld::reference;
  analyse<ref::PeaqState, ref::peaq_create, ref::peaq_reserve, ref::peaq_feed, ref::peaq_flush,
          ref::peaq_result, ref::peaq_destroy>(state, samples);
}

void BM_PeaqEngineNoise(benchmark::State& state) { fast(state, noise()); }
void BM_PeaqEngineSpeech(benchmark::State& state) { fast(state, speech()); }

// The engine with the stages' version for one instruction set, as on a CPU
// that offers no better one.
void BM_PeaqEngineSpeechVersion(benchmark::State& state) {
  const auto isa = static_cast<mld::Isa>(state.range(0));
  state.SetLabel(mld::isa_name(isa));
  if (!mld::isa_compiled(isa)) {
    state.SkipWithError("this build has no version for the instruction set");
  } else if (!mld::use_instruction_set(isa)) {
    state.SkipWithError("this CPU lacks the instruction set");
  } else {
    fast(state, speech());
  }
  mld::use_instruction_set(mld::startup_instruction_set());
}
void BM_PeaqReferenceSpeech(benchmark::State& state) { straightforward(state, speech()); }

// One stage of the fast engine on a state that has seen a second of speech,
// run over and over; audio_seconds counts one frame (40 ms) per run.
template <void (*stage)(mld::PeaqState&)>
void BM_PeaqStage(benchmark::State& state) {
  const std::vector<float> samples = speech();
  mld::PeaqState* engine = mld::peaq_create(92.0);
  mld::peaq_reserve(engine, kSampleRate);
  mld::peaq_feed(engine, samples.data(), kSampleRate);
  for (auto _ : state) {
    stage(*engine);
    benchmark::ClobberMemory();
  }
  mld::peaq_destroy(engine);
  state.counters["audio_seconds"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kFrameSize / kSampleRate,
                         benchmark::Counter::kIsRate);
}

// The five stages in order, as a frame runs them, without the frame's
// bookkeeping (input gain, output rows, history).
void all_stages(mld::PeaqState& state) {
  mld::run_filter_bank(state);
  mld::compute_spread_factors(state);
  mld::spread_bands(state);
  mld::smooth_bands(state);
  mld::compute_specific_loudness(state);
}

// The spreading's calls into the C library, as compute_spread_factors makes
// them for one band (120 sub-steps: log10 of the level, then pow of the
// spreading base), through the functions the engine uses (arg 1: the direct
// entry points where glibc has them and the build allows them) or through
// std::log10 and std::pow (arg 0). The label names what arg 1 is in this build;
// audio_seconds counts the 40 bands of a frame per 40 calls.
void BM_LibraryMath(benchmark::State& state) {
  const mld::LibraryMath math = state.range(0) == 1 ? mld::library_math() : mld::standard_math();
  state.SetLabel(math.direct ? "direct entry points" : "std::log10, std::pow");
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> exponent(-12.0, 6.0);
  std::vector<double> levels(120);
  for (double& level : levels) level = std::pow(10.0, exponent(rng));
  double sum = 0;
  for (auto _ : state) {
    for (const double level : levels) {
      const double slope = std::max(27.0 - 2.0 * math.log10(level), 4.0);
      sum += math.pow(0.9218514353475774, slope);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.counters["audio_seconds"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kFrameSize / kSampleRate / 40,
      benchmark::Counter::kIsRate);
}

// The machine is shared: with --benchmark_repetitions, the best run is the one
// least disturbed by others. Its time is the "min" row, its rate (the
// audio_seconds counter) the "max" row.
double smallest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
double largest(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

BENCHMARK(BM_PeaqEngineNoise)->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", smallest)->ComputeStatistics("max", largest);
BENCHMARK(BM_PeaqEngineSpeech)->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", smallest)->ComputeStatistics("max", largest);
BENCHMARK(BM_PeaqEngineSpeechVersion)->Unit(benchmark::kMillisecond)
    ->ArgName("isa")->Arg(static_cast<int>(mld::Isa::kBaseline))
    ->Arg(static_cast<int>(mld::Isa::kAvx2))->Arg(static_cast<int>(mld::Isa::kAvx512))
    ->ComputeStatistics("min", smallest)->ComputeStatistics("max", largest);
BENCHMARK(BM_PeaqReferenceSpeech)->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", smallest)->ComputeStatistics("max", largest);
BENCHMARK(BM_PeaqStage<mld::run_filter_bank>)->Name("BM_PeaqStage/filter_bank")
    ->ComputeStatistics("min", smallest)->ComputeStatistics("max", largest);
BENCHMARK(BM_PeaqStage<mld::compute_spread_factors>)->Name("BM_PeaqStage/spread_factors")
    ->ComputeStatistics("min", smallest)->ComputeStatistics("max", largest);
BENCHMARK(BM_PeaqStage<mld::spread_bands>)->Name("BM_PeaqStage/spread_bands")
    ->ComputeStatistics("min", smallest)->ComputeStatistics("max", largest);
BENCHMARK(BM_PeaqStage<mld::smooth_bands>)->Name("BM_PeaqStage/smooth_bands")
    ->ComputeStatistics("min", smallest)->ComputeStatistics("max", largest);
BENCHMARK(BM_PeaqStage<mld::compute_specific_loudness>)->Name("BM_PeaqStage/specific_loudness")
    ->ComputeStatistics("min", smallest)->ComputeStatistics("max", largest);
BENCHMARK(BM_PeaqStage<all_stages>)->Name("BM_PeaqStage/all")
    ->ComputeStatistics("min", smallest)->ComputeStatistics("max", largest);
BENCHMARK(BM_LibraryMath)->ArgName("in_use")->Arg(0)->Arg(1)
    ->ComputeStatistics("min", smallest)->ComputeStatistics("max", largest);

}  // namespace

BENCHMARK_MAIN();
