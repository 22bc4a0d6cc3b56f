#include "lib/src/tsm/error_pattern_file.h"

#include <gtest/gtest.h>
#if SONIVEX_POSIX_TESTS
#include <unistd.h>
#endif

#include "support/status_testing.h"
#include "support/temp_dir.h"

namespace sonivex {
namespace {

using ::sonivex::testing::read_file;
using ::sonivex::testing::TempDir;

// Validated entries with the given unwrapped timestamps.
std::vector<JbmTraceEntry> entries_with(std::initializer_list<int64_t> rtp_timestamps) {
  std::vector<JbmTraceEntry> entries;
  double play_time = 0;
  for (int64_t rtp_ts : rtp_timestamps) {
    JbmTraceEntry entry;
    entry.line = entries.size() + 1;
    entry.rtpTs = rtp_ts;
    entry.playTime = play_time;
    play_time += 20;
    entries.push_back(entry);
  }
  return entries;
}

// 'G' for a good frame, 'B' for a bad one, from the file's bytes.
std::string frames_of(const Result<std::string>& result) {
  if (!result.ok()) return "failed: " + result.status().message();
  const std::string& bytes = result.value();
  std::string frames;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const unsigned word = static_cast<unsigned char>(bytes[i]) |
                          static_cast<unsigned>(static_cast<unsigned char>(bytes[i + 1])) << 8;
    frames += word == kG192GoodFrame ? 'G' : word == kG192BadFrame ? 'B' : '?';
  }
  if (bytes.size() % 2 != 0) frames += '!';
  return frames;
}

TEST(ErrorPatternFileTest, GoodAndBadFrames) {
  struct Case {
    std::vector<JbmTraceEntry> entries;
    std::string frames;
  };
  const Case cases[] = {
      {entries_with({0, 20, 40}), "GGG"},
      {entries_with({0, 60}), "GBBG"},
      {entries_with({-1, 0, 20, -1, -1}), "GGBB"},  // the leading entry gives nothing
      {entries_with({0, -1, 40}), "GBG"},           // the gap gives the bad frame
      {entries_with({0, -1, -1, 40}), "GBG"},
      {entries_with({100, 120}), "GG"},
      {entries_with({4294967276, 4294967296, 4294967336}), "GGBG"},  // across a wrap
  };
  for (const Case& c : cases) EXPECT_EQ(frames_of(error_pattern_bytes(c.entries)), c.frames);
}

TEST(ErrorPatternFileTest, WordsAreLittleEndian) {
  EXPECT_EQ(error_pattern_bytes(entries_with({0, 20, 40})).value(), "\x21\x6B\x21\x6B\x21\x6B");
  EXPECT_EQ(error_pattern_bytes(entries_with({0, 40})).value(), "\x21\x6B\x20\x6B\x21\x6B");
}

TEST(ErrorPatternFileTest, WritesTheFile) {
  TempDir dir;
  const std::string path = (dir.path() / "cut.epf").string();
  ASSERT_OK(write_error_pattern_file(entries_with({0, 60, -1}), path));
  EXPECT_EQ(read_file(path), "\x21\x6B\x20\x6B\x20\x6B\x21\x6B\x20\x6B");
  // A new file gets 0666 less the file-creation mask.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);
}

TEST(ErrorPatternFileTest, TruncatesAnExistingFile) {
  TempDir dir;
  const std::string path = dir.write("cut.epf", std::string(100, 'x'));
  ASSERT_OK(write_error_pattern_file(entries_with({0, 20}), path));
  EXPECT_EQ(read_file(path), "\x21\x6B\x21\x6B");
}

// The file is written in blocks as the words are produced: patterns that end
// just before, at and after a block's end, and one of several blocks, give
// the same bytes as the pattern made whole in memory.
TEST(ErrorPatternFileTest, LongPatternsAcrossBlocks) {
  TempDir dir;
  const std::string path = (dir.path() / "long.epf").string();
  for (int64_t lost : {32766, 32767, 32768, 100000}) {
    auto entries = entries_with({0, 20 * (lost + 1), -1});
    // Played as long as its timestamps span, as a decoder would.
    entries[1].playTime = 20.0 * static_cast<double>(lost + 1);
    entries[2].playTime = 20.0 * static_cast<double>(lost + 2);
    ASSERT_OK(write_error_pattern_file(entries, path));
    const std::string bytes = read_file(path);
    EXPECT_EQ(bytes, error_pattern_bytes(entries).value()) << lost;
    std::string frames = "G";
    frames.append(static_cast<size_t>(lost), 'B');
    frames += "GB";
    EXPECT_EQ(frames_of(bytes), frames) << lost;
  }
}

TEST(ErrorPatternFileTest, CommittedDecoderTrace) {
  ASSERT_OK_AND_ASSIGN(const auto entries,
                       read_jbm_trace(SONIVEX_FIXTURES_DIR "/traces/cut_jbm_trace.txt"));
  EXPECT_EQ(frames_of(error_pattern_bytes(entries)), "GGGGBGGGGBB");
}

// Failures found in the trace come back before the file is opened: an
// existing file keeps its content. They are invariant failures, and
// error_pattern_bytes gives the same.
TEST(ErrorPatternFileTest, TraceFailuresLeaveTheFileUntouched) {
  struct Case {
    std::vector<JbmTraceEntry> entries;
    std::string message;
  };
  const Case cases[] = {
      {entries_with({0, 30}), "assertion `left == right` failed\n  left: 10\n right: 0"},
      {entries_with({0, 10}), "assertion failed: diff >= 0"},
      {entries_with({-1, -1}),
       "JBM trace has no entry with an RTP timestamp; cannot write error pattern file"},
      {entries_with({0, 20LL * (1LL << 28)}),
       "JBM trace spans too many frames for an error pattern file"},
  };
  TempDir dir;
  const std::string path = dir.write("cut.epf", "previous content");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_STATUS(error_pattern_bytes(c.entries), kInvariant, c.message);
    EXPECT_STATUS(write_error_pattern_file(c.entries, path), kInvariant, c.message);
    EXPECT_EQ(read_file(path), "previous content");
  }
}

// A timestamp jump far beyond the trace's playout gives no pattern: four
// times the played frames plus a minute of frames is the most it may span.
TEST(ErrorPatternFileTest, PatternFarLongerThanThePlayoutIsRefused) {
  auto entries = entries_with({0, 20LL * 3010});  // 3011 frames, played over 20 ms
  EXPECT_STATUS(error_pattern_bytes(entries), kFatal,
                "JBM trace spans 3011 frames of RTP time but plays only 20 ms; cannot write "
                "error pattern file");
  entries = entries_with({0, 20LL * 3007});  // 3008 frames: 2 played frames × 4 + 3000
  EXPECT_OK(error_pattern_bytes(entries).status());
  TempDir dir;
  const std::string path = dir.write("cut.epf", "previous content");
  entries = entries_with({0, 20LL * (1LL << 24)});
  EXPECT_EQ(write_error_pattern_file(entries, path).kind(), StatusKind::kFatal);
  EXPECT_EQ(read_file(path), "previous content");
}

TEST(ErrorPatternFileTest, UnwritableFile) {
  TempDir dir;
  const std::string missing_dir = (dir.path() / "no" / "cut.epf").string();
  EXPECT_STATUS(write_error_pattern_file(entries_with({0, 20}), missing_dir), kFatal,
                "failed to write error pattern file \"" + missing_dir +
                    "\": No such file or directory");
  EXPECT_STATUS(write_error_pattern_file(entries_with({0, 20}), dir.path().string()), kFatal,
                "failed to write error pattern file \"" + dir.path().string() +
                    "\": Is a directory");
}

// A full device fails the write itself.
TEST(ErrorPatternFileTest, FullDevice) {
#if SONIVEX_POSIX_TESTS
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "/dev/full is not writable here";
#else
  GTEST_SKIP() << "this system has no device like /dev/full whose every write fails";
#endif
  EXPECT_STATUS(write_error_pattern_file(entries_with({0, 20}), "/dev/full"), kFatal,
                "failed to write error pattern file \"/dev/full\": No space left on device");
}

}  // namespace
}  // namespace sonivex
