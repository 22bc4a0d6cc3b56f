// The loudness of one channel as the comparison computes it
// (LoudnessMatrix::compute: padding, the model, conversion to float), on one
// minute of real speech: the left channel of examples/ref.wav, repeated. The
// audio_seconds counter is a rate: seconds of audio per second of CPU time.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "lib/src/peaq.h"
#include "lib/src/wav.h"

namespace {

constexpr uint32_t kSampleRate = 48000;
constexpr size_t kSeconds = 60;

std::vector<float> one_minute_of_speech() {
  const sonivex::WavData wav = sonivex::WavData::read(std::string(SONIVEX_EXAMPLES_DIR) + "/ref.wav");
  const std::vector<float> clip = wav.channel(0);
  std::vector<float> out(kSampleRate * kSeconds);
  for (size_t i = 0; i < out.size(); ++i) out[i] = clip[i % clip.size()];
  return out;
}

void BM_LoudnessMatrixCompute(benchmark::State& state) {
  const std::vector<float> samples = one_minute_of_speech();
  for (auto _ : state) {
    sonivex::LoudnessMatrix m = sonivex::LoudnessMatrix::compute(samples, kSampleRate, 92.0);
    benchmark::DoNotOptimize(m.data.data());
  }
  state.counters["audio_seconds"] = benchmark::Counter(
      static_cast<double>(kSeconds) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_LoudnessMatrixCompute)->Unit(benchmark::kMillisecond)->MinTime(3.0);

BENCHMARK_MAIN();
