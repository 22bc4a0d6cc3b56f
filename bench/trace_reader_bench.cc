// Reading long JBM and TSM traces: parse, validate and convert traces of 10^4
// to 10^6 rows. The fitted complexity shows that time grows linearly with the
// number of rows (a jitter buffer trace of a long test item has 10^5 and more).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <variant>

#include "lib/src/tsm/jbm_trace.h"
#include "lib/src/tsm/tsm_trace.h"

namespace {

// 20 ms frames at 48 kHz; every tenth frame concealed, every seventh
// stretched by 5 ms, as a decoder behind a jitter buffer writes them.
std::string jbm_trace(int64_t rows) {
  std::string text = "# rtpSeqNo;rtpTs;rcvTime;playTime;active;partialCopy\n";
  double play_ms = 0;
  for (int64_t i = 0; i < rows; ++i) {
    const bool concealed = i % 10 == 9;
    const std::string rtp_ts = concealed ? "-1" : std::to_string(i * 20);
    text += std::to_string(i) + ";" + rtp_ts + ";-1;" + std::to_string(play_ms) + ";1;0\n";
    play_ms += i % 7 == 3 ? 25 : 20;
  }
  return text;
}

std::string tsm_trace(int64_t rows) {
  std::string text = "# consumed;produced\n";
  for (int64_t i = 0; i < rows; ++i) text += i % 7 == 3 ? "960;1200\n" : "960;960\n";
  return text;
}

void BM_JbmTraceToMapping(benchmark::State& state) {
  const int64_t rows = state.range(0);
  const std::string text = jbm_trace(rows);
  for (auto _ : state) {
    const auto entries = sonivex::parse_jbm_trace(text);
    // Last playTime plus one frame: the tail fits.
    const auto total = static_cast<uint64_t>(entries.back().playTime * 48) + 960;
    const auto mapping = sonivex::jbm_trace_to_mapping(entries, 48000, 20, total);
    benchmark::DoNotOptimize(std::get_if<sonivex::TsmMapping>(&mapping));
  }
  state.SetComplexityN(rows);
}
BENCHMARK(BM_JbmTraceToMapping)
    ->RangeMultiplier(10)
    ->Range(10000, 1000000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

void BM_TsmTraceToMapping(benchmark::State& state) {
  const int64_t rows = state.range(0);
  const std::string text = tsm_trace(rows);
  for (auto _ : state) benchmark::DoNotOptimize(sonivex::parse_tsm_trace(text).len_post_tsm());
  state.SetComplexityN(rows);
}
BENCHMARK(BM_TsmTraceToMapping)
    ->RangeMultiplier(10)
    ->Range(10000, 1000000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace

BENCHMARK_MAIN();
