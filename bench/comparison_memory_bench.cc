// Whole comparisons of the speech pairs that scripts/make_memory_bench.sh
// makes (1, 2 and 16 channels at 1, 10 and 60 minutes, 16 channels at 46
// instead of 60: the longest a WAV file holds; in build/mem_bench or
// the folder SONIVEX_MEM_BENCH_DIR names), with the files read in blocks
// (compare_files) and read whole (the reference path), as the library runs
// them. Each comparison runs in a child process, so that its peak resident
// memory (peak_rss_MiB, from the child's resource usage) is its own. The
// audio_seconds counter is a rate: seconds of audio (all channels, both
// sides) per second of wall time.
//
//   ./build/bench/bench/comparison_memory_bench --benchmark_filter='1min'
//
// A pair whose files are missing is skipped with a message. The whole-file
// runs of long pairs need the memory they measure (about 41 MB per
// channel-minute): 16 channels for 46 minutes need 30 GB.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "lib/reference/compare_whole_files.h"
#include "lib/src/compare_paths.h"
#include "sonivex/compare.h"

namespace {

std::string pair_dir() {
  if (const char* dir = std::getenv("SONIVEX_MEM_BENCH_DIR")) return dir;
  return std::string(SONIVEX_SOURCE_DIR) + "/build/mem_bench";
}

// Runs the comparison in a child; its peak resident memory in KiB, or -1
// when the child failed.
long run_in_child(const sonivex::CompareOptions& options, bool whole) {
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    const sonivex::Result<sonivex::Comparison> result =
        whole ? sonivex::compare_whole_files(options) : sonivex::compare_files(options);
    _exit(result.ok() ? 0 : 1);
  }
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return -1;
  }
  return usage.ru_maxrss;
}

void BM_Compare(benchmark::State& state, int channels, int minutes, bool whole) {
  const std::string name =
      pair_dir() + "/" + std::to_string(channels) + "ch_" + std::to_string(minutes) + "min";
  sonivex::CompareOptions options;
  options.ref_wav = name + "_ref.wav";
  options.cut_wav = name + "_cut.wav";
  options.jobs = static_cast<uint32_t>(state.range(0));
  if (!std::filesystem::exists(options.ref_wav) || !std::filesystem::exists(options.cut_wav)) {
    state.SkipWithError(("no pair " + name + ": run scripts/make_memory_bench.sh").c_str());
    return;
  }
  long peak_kib = 0;
  for (auto _ : state) {
    const long kib = run_in_child(options, whole);
    if (kib < 0) {
      state.SkipWithError("the comparison failed");
      return;
    }
    peak_kib = std::max(peak_kib, kib);
  }
  state.counters["peak_rss_MiB"] = static_cast<double>(peak_kib) / 1024.0;
  state.counters["audio_seconds"] =
      benchmark::Counter(2.0 * channels * minutes * 60.0 * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}

void register_all() {
  for (const int minutes : {1, 10, 60}) {
    for (const int channels : {1, 2, 16}) {
      const int pair_minutes = channels == 16 && minutes == 60 ? 46 : minutes;
      for (const bool whole : {false, true}) {
        const std::string name = std::string(whole ? "BM_CompareWholeFiles/" : "BM_CompareInBlocks/") +
                                 std::to_string(channels) + "ch_" + std::to_string(pair_minutes) + "min";
        benchmark::RegisterBenchmark(name.c_str(), BM_Compare, channels, pair_minutes, whole)
            ->ArgName("jobs")
            ->Arg(2)
            ->Iterations(1)
            ->UseRealTime()
            ->Unit(benchmark::kSecond);
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  register_all();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
