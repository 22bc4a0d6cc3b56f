// Throughput of the loudness model engine over 10 s of 48 kHz audio, driven
// the way the adapter drives it (one feed of the whole channel). The
// audio_seconds counter is a rate: seconds of audio analysed per second of
// run time.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "mld/peaq_engine.h"

namespace {

constexpr int32_t kSampleRate = 48000;
constexpr int32_t kSeconds = 10;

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

void analyse(benchmark::State& state, const std::vector<float>& samples) {
  const auto n = static_cast<int32_t>(samples.size());
  for (auto _ : state) {
    mld::PeaqState* engine = mld::peaq_create(92.0);
    mld::peaq_reserve(engine, n);
    mld::peaq_feed(engine, samples.data(), n);
    mld::peaq_flush(engine);
    benchmark::DoNotOptimize(mld::peaq_result(engine).data);
    mld::peaq_destroy(engine);
  }
  state.counters["audio_seconds"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * samples.size() / kSampleRate,
                         benchmark::Counter::kIsRate);
}

void BM_PeaqEngineNoise(benchmark::State& state) { analyse(state, noise()); }
void BM_PeaqEngineSpeech(benchmark::State& state) { analyse(state, speech()); }

BENCHMARK(BM_PeaqEngineNoise)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeaqEngineSpeech)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
