// Inputs of many blocks (sonivex-cli reads regular files 32768 frames at a
// time): time-scaled frames, skipped segments and ignored tails that straddle
// block edges, a cut whose time scaling runs ahead of the reference by more
// than a block, and files read from a pipe. Every run here goes through
// run_cli, which repeats it with the whole-file reference program and
// requires the same bytes (output, errors, exit status, plot, JSON).
#include <gtest/gtest.h>
#if SONIVEX_POSIX_TESTS
#include <sys/stat.h>
#endif

#include <cmath>
#include <cstdint>
#include <fstream>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "e2e_files.h"
#include "support/temp_dir.h"
#include "support/wav_builder.h"

namespace sonivex::testing {
namespace {

constexpr size_t kFrames = 150000;  // about 4.6 blocks
constexpr uint16_t kChannels = 2;

// Two voices of harmonics with a slow level change: enough for the loudness
// model to tell a scaled stretch from the reference.
std::vector<int16_t> reference_signal() {
  std::vector<int16_t> out(kFrames * kChannels);
  for (size_t i = 0; i < kFrames; ++i) {
    const double t = static_cast<double>(i) / 48000.0;
    for (uint16_t c = 0; c < kChannels; ++c) {
      const double f0 = c == 0 ? 140.0 : 230.0;
      double x = 0.0;
      for (int h = 1; h <= 6; ++h) x += std::sin(2.0 * std::numbers::pi * f0 * h * t) / h;
      const double level = 0.15 + 0.1 * std::sin(2.0 * std::numbers::pi * 0.7 * t + c);
      out[i * kChannels + c] = static_cast<int16_t>(std::lround(8000.0 * level * x));
    }
  }
  return out;
}

struct TsmFrameSpec {
  size_t consumed;
  size_t produced;
};

// 20 ms frames, with a stretch across the first block edge, a compression
// across the second, a long stretch (the cut runs more than a block ahead of
// the reference after it), a frame played without input, and the rest
// unscaled up to the end of the reference.
std::vector<TsmFrameSpec> trace_frames() {
  std::vector<TsmFrameSpec> frames;
  size_t consumed = 0;
  const auto add = [&](size_t in, size_t out) {
    frames.push_back({in, out});
    consumed += in;
  };
  for (int k = 0; k < 34; ++k) add(960, 960);
  add(960, 1440);  // output 32640 .. 34080
  for (int k = 0; k < 33; ++k) add(960, 960);
  add(960, 480);
  for (int k = 0; k < 5; ++k) add(960, 960);
  add(960, 960 + 40000);
  add(0, 960);
  while (consumed + 960 <= kFrames) add(960, 960);
  if (consumed < kFrames) add(kFrames - consumed, kFrames - consumed);
  return frames;
}

// The cut as the trace plays the reference: each frame's output from its own
// input, samples repeated or dropped evenly, silence without input.
std::vector<int16_t> time_scaled(const std::vector<int16_t>& ref,
                                 const std::vector<TsmFrameSpec>& frames) {
  std::vector<int16_t> out;
  size_t in_begin = 0;
  for (const TsmFrameSpec& f : frames) {
    for (size_t j = 0; j < f.produced; ++j) {
      for (uint16_t c = 0; c < kChannels; ++c) {
        out.push_back(f.consumed == 0
                          ? int16_t{0}
                          : ref[(in_begin + j * f.consumed / f.produced) * kChannels + c]);
      }
    }
    in_begin += f.consumed;
  }
  return out;
}

// The codec-like cut of the plain comparison: the reference with a small
// deterministic error on every sample.
std::vector<int16_t> perturbed(const std::vector<int16_t>& ref, size_t frames) {
  std::vector<int16_t> out(ref.begin(), ref.begin() + static_cast<ptrdiff_t>(frames * kChannels));
  for (size_t i = 0; i < out.size(); ++i) {
    out[i] = static_cast<int16_t>(out[i] + static_cast<int>(i * 2654435761u % 61) - 30);
  }
  return out;
}

// The files, made once for all tests and removed with their folder at exit.
struct Inputs {
  Inputs() {
    const std::vector<int16_t> signal = reference_signal();
    const std::vector<TsmFrameSpec> frames = trace_frames();
    std::string trace_text = "# consumed;produced per 20 ms frame\n";
    for (const TsmFrameSpec& f : frames) {
      trace_text += std::to_string(f.consumed) + ";" + std::to_string(f.produced) + "\n";
    }
    ref = dir.write("ref.wav", wav_pcm16(48000, kChannels, signal));
    cut = dir.write("cut.wav", wav_pcm16(48000, kChannels, time_scaled(signal, frames)));
    plain_cut =
        dir.write("plain_cut.wav", wav_pcm16(48000, kChannels, perturbed(signal, kFrames - 500)));
    trace = dir.write("trace.txt", trace_text);
  }

  TempDir dir;
  std::string ref;
  std::string cut;        // the reference through the trace
  std::string plain_cut;  // the reference with errors, 500 frames shorter
  std::string trace;
};

const Inputs& inputs() {
  static const Inputs made;
  return made;
}

std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(LongInputsTest, SameBytesAsTheWholeFilePath) {
  const Inputs& in = inputs();
  const TempDir out;
  const std::string json = (out.path() / "d.json").string();
  const std::string plot = (out.path() / "d.svg").string();
  const std::vector<std::string> traced = {in.ref, in.cut, "--tsm-trace", in.trace};
  const std::vector<std::string> plain = {in.ref, in.plain_cut};
  const std::vector<std::vector<std::string>> cases = {
      traced,
      concat(traced, {"--ignore-scaled"}),
      concat(traced, {"--ignore-scaled", "-s"}),
      concat(traced, {"--ignore-scaled", "--json", json, "--plot", plot, "-j", "2"}),
      concat(traced, {"--print-ctest-measurement", "-j", "3"}),
      plain,
      concat(plain, {"-s", "-f", "7"}),
      concat(plain, {"--json", json, "--plot", plot, "--mld-max", "3"}),
      {in.plain_cut, in.ref, "--print-ctest-measurement"},
      {in.ref, in.ref, "-s", "--json", json},
      {in.ref, in.ref, "--tsm-trace", in.trace},
  };
  for (const std::vector<std::string>& args : cases) {
    SCOPED_TRACE(command_line(args));
    const ProgramOutput run = run_cli(args);
    EXPECT_TRUE(run.status == 0 || run.status == 1) << run.err;
  }
}

// Runs `program` with the cut read from a pipe that a thread fills.
ProgramOutput run_with_pipe(const std::string& program, const std::vector<std::string>& args,
                            const std::string& fifo, const std::string& bytes) {
  std::thread writer([&] { std::ofstream(fifo, std::ios::binary) << bytes; });
  const ProgramOutput output = run_command(launch_command(program), args);
  writer.join();
  return output;
}

// A pipe cannot be sized in advance: it is read whole, as before, and the
// comparison is the one of the regular file. (Each program gets a pipe of its
// own turn: a writer that opened the pipe again while the first reader still
// held it would lose its reader.)
TEST(LongInputsTest, PipesAreReadWhole) {
#if !SONIVEX_POSIX_TESTS
  GTEST_SKIP() << "needs a named pipe (mkfifo), which this system does not have";
#else
  const Inputs& in = inputs();
  const TempDir dir;
  const std::string fifo = (dir.path() / "cut.fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string bytes = read_file(in.plain_cut);
  const std::vector<std::string> args = {in.ref, fifo, "-s"};
  const ProgramOutput blocks = run_with_pipe(SONIVEX_CLI_PATH, args, fifo, bytes);
  const ProgramOutput whole = run_with_pipe(SONIVEX_WHOLE_FILES_CLI_PATH, args, fifo, bytes);
  expect_output(blocks, {whole.out, whole.err, whole.status});
  const ProgramOutput from_file = run_cli({in.ref, in.plain_cut, "-s"});
  EXPECT_EQ(blocks.out, from_file.out);
  EXPECT_EQ(blocks.status, from_file.status);
#endif
}

}  // namespace
}  // namespace sonivex::testing
