// End-to-end tests of --excerpt DIR: two mono 32-bit float WAV files of about
// a second around the maximum for files that differ, nothing for bit-exact
// files, and everything else the run prints and returns unchanged.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "e2e/e2e_files.h"
#include "sonivex_support/quote.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace sonivex::testing {
namespace {

std::string read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

uint32_t u32_at(const std::string& bytes, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(bytes.at(at + i));
  return v;
}
uint16_t u16_at(const std::string& bytes, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes.at(at)) |
                               (static_cast<uint8_t>(bytes.at(at + 1)) << 8));
}

// The frames of a mono 32-bit float WAV file at 48 kHz as --excerpt writes
// it (a canonical 44-byte header); fails the test on anything else.
size_t float_wav_frames(const std::string& bytes) {
  EXPECT_GE(bytes.size(), 44u);
  if (bytes.size() < 44) return 0;
  EXPECT_EQ(bytes.substr(0, 4), "RIFF");
  EXPECT_EQ(u32_at(bytes, 4), bytes.size() - 8);
  EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(u16_at(bytes, 20), 3u);  // IEEE float
  EXPECT_EQ(u16_at(bytes, 22), 1u);  // one channel
  EXPECT_EQ(u32_at(bytes, 24), 48000u);
  EXPECT_EQ(u16_at(bytes, 34), 32u);
  EXPECT_EQ(bytes.substr(36, 4), "data");
  EXPECT_EQ(u32_at(bytes, 40), bytes.size() - 44);
  return (bytes.size() - 44) / 4;
}

std::string usage_error(const std::string& message) {
  return "error: " + message +
         "\n\nUSAGE:\n    sonivex-cli [OPTIONS] <REF_WAV_FILENAME> <CUT_WAV_FILENAME>\n\n"
         "For more information try --help\n";
}

TEST(ExcerptTest, FilesThatDifferGetASecondOfEachSideAndTheSameOutput) {
  const std::vector<std::vector<std::string>> pairs = {
      {example_wav("ref.wav"), example_wav("cut.wav")},
      {e2e_wav("stereo_ref.wav"), e2e_wav("stereo_cut.wav")},
      {e2e_wav("tsm_ref.wav"), e2e_wav("tsm_cut.wav"), "--tsm-trace",
       trace_file("tsm_trace.txt")},
      {e2e_wav("jbm_ref.wav"), e2e_wav("jbm_cut.wav"), "--cut-jbm-trace",
       trace_file("cut_jbm_trace.txt"), "--ignore-scaled"},
  };
  for (const std::vector<std::string>& args : pairs) {
    const TempDir dir;
    std::vector<std::string> with_excerpt = args;
    with_excerpt.insert(with_excerpt.end(), {"--excerpt", dir.path().string()});
    const ProgramOutput plain = run_cli(args);
    const ProgramOutput run = run_cli(with_excerpt);
    EXPECT_EQ(run.out, plain.out) << command_line(args);
    EXPECT_EQ(run.err, plain.err);
    EXPECT_EQ(run.status, plain.status);
    const std::string ref = read_bytes(dir.path() / "excerpt_ref.wav");
    const std::string cut = read_bytes(dir.path() / "excerpt_cut.wav");
    const size_t ref_frames = float_wav_frames(ref);
    const size_t cut_frames = float_wav_frames(cut);
    // A second, or the whole file when it is shorter; the cut's as long
    // but where its trace stretched or compressed the second.
    EXPECT_GT(ref_frames, 4800u) << command_line(args);
    EXPECT_LE(ref_frames, 48000u);
    if (args.size() == 2) {
      EXPECT_EQ(cut_frames, ref_frames);
    }
    EXPECT_NE(ref, cut);
  }
}

TEST(ExcerptTest, BitExactFilesLeaveTheDirectoryAsItWas) {
  const TempDir dir;
  const std::string old = dir.write("excerpt_ref.wav", "an earlier run's");
  const ProgramOutput run = run_cli({e2e_wav("stereo_ref.wav"), e2e_wav("stereo_ref.wav"),
                                     "--excerpt", dir.path().string(), "--plot",
                                     (dir.path() / "p.svg").string()});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(read_bytes(old), "an earlier run's");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "excerpt_cut.wav"));
}

TEST(ExcerptTest, AnExcerptOverAnInputOrIntoNoDirectoryStopsTheRun) {
  const TempDir dir;
  const std::string ref = dir.write("excerpt_ref.wav", read_bytes(example_wav("ref.wav")));
  const std::string folder = dir.path().string();
  expect_output(run_cli({ref, example_wav("cut.wav"), "--excerpt", folder}),
                {"",
                 usage_error("The argument '--excerpt <DIR>' would overwrite the input file of "
                             "'<REF_WAV_FILENAME>': " + quote(folder + "/excerpt_ref.wav")),
                 2});
  const std::string missing = (dir.path() / "missing").string();
  expect_output(run_cli({example_wav("ref.wav"), example_wav("cut.wav"), "--excerpt", missing}),
                {"",
                 "failed to write excerpt \"" + missing +
                     "/excerpt_ref.wav\": No such file or directory\n",
                 101});
  EXPECT_FALSE(std::filesystem::exists(missing));
}

}  // namespace
}  // namespace sonivex::testing
