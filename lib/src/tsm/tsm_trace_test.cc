/*
 * Tests that TSM traces turn into consecutive frames, that variant spellings of the same trace
 * parse alike, that sample totals do not wrap at 32 bits, and that malformed or unreadable traces
 * yield the expected status kind and exact message. Each test builds its input as inline text,
 * except the fixture and temporary-directory cases.
 */
#include "lib/src/tsm/tsm_trace.h"

#include <gtest/gtest.h>

#include "support/status_testing.h"
#include "support/temp_dir.h"

namespace sonivex {
namespace {

using ::sonivex::testing::TempDir;

TEST(TsmTraceTest, FramesFollowEachOther) {
  // Each frame starts where the previous one ended: row two spans input 960..1920 and output
  // 960..2160 (960 + 1200); row three consumes 0, so its input span is empty at 1920.
  ASSERT_OK_AND_ASSIGN(const TsmMapping mapping, parse_tsm_trace("960;960\n960;1200\n0;480\n"));
  EXPECT_EQ(mapping.frames(), (std::vector<TsmFrame>{{0, 960, 0, 960},
                                                     {960, 1920, 960, 2160},
                                                     {1920, 1920, 2160, 2640}}));
  EXPECT_EQ(mapping.len_pre_tsm(), 1920u);
  EXPECT_EQ(mapping.len_post_tsm(), 2640u);
}

TEST(TsmTraceTest, TextVariants) {
  ASSERT_OK_AND_ASSIGN(const TsmMapping expected,
                       TsmMapping::create({{0, 960, 0, 960}, {960, 1920, 960, 1200}}));
  // CRLF endings, comment and blank lines, a leading '+', leading zeros and a missing final
  // newline must all give the same two frames.
  for (std::string_view text : {"960;960\n960;240\n", "960;960\r\n960;240\r\n",
                                "# consumed;produced\n\n+960;960\n#\n960;+240",
                                "0000960;960\n960;240\n\n\n"}) {
    const Result<TsmMapping> parsed = parse_tsm_trace(text);
    ASSERT_OK(parsed) << text;
    EXPECT_EQ(*parsed, expected) << text;
  }
  // A single data row after a comment is still a valid trace.
  const Result<TsmMapping> one_row = parse_tsm_trace("# one row is enough\n1;1\n");
  ASSERT_OK(one_row);
  EXPECT_EQ(*one_row, TsmMapping::create({{0, 1, 0, 1}}).value());
}

TEST(TsmTraceTest, LargestCountsAddUpIn64Bits) {
  // Each cell fits in 32 bits, but the totals do not: input 2 × 4294967295 = 8589934590 and output
  // 4294967295 + 1 = 4294967296.
  ASSERT_OK_AND_ASSIGN(const TsmMapping mapping,
                       parse_tsm_trace("4294967295;4294967295\n4294967295;1\n"));
  EXPECT_EQ(mapping.len_pre_tsm(), 8589934590u);
  EXPECT_EQ(mapping.len_post_tsm(), 4294967296u);
}

TEST(TsmTraceTest, ReadsTheCommittedApaTrace) {
  ASSERT_OK_AND_ASSIGN(const TsmMapping mapping,
                       read_tsm_trace(SONIVEX_FIXTURES_DIR "/traces/tsm_trace.txt"));
  EXPECT_EQ(mapping.frames().size(), 7u);
  EXPECT_EQ(mapping.len_pre_tsm(), 5760u);
  EXPECT_EQ(mapping.len_post_tsm(), 6240u);
  // Frame 2 consumes 960 and produces 1200; frame 6 consumes nothing and produces 480.
  EXPECT_EQ(mapping.frames()[2], (TsmFrame{1920, 2880, 1920, 3120}));
  EXPECT_EQ(mapping.frames()[6], (TsmFrame{5760, 5760, 5760, 6240}));
}

// Malformed rows are fatal failures; a row count other than two and a frame
// that produces nothing break invariants.
TEST(TsmTraceTest, MalformedTraces) {
  struct Case {
    std::string_view text;
    StatusKind kind;
    std::string message;
  };
  const std::string at2 = "Error in time scaling trace file at line 2: cannot parse integer cell ";
  constexpr StatusKind kFatal = StatusKind::kFatal;
  constexpr StatusKind kInvariant = StatusKind::kInvariant;
  const Case cases[] = {
      {"", kFatal, "time scaling trace file is not valid, contains too few entries"},
      {"# comment\n\n# another\n", kFatal,
       "time scaling trace file is not valid, contains too few entries"},
      {"960;960;\n", kInvariant, "assertion `left == right` failed\n  left: 3\n right: 2"},
      {"960\n", kInvariant, "assertion `left == right` failed\n  left: 1\n right: 2"},
      {"# c\n960; 960\n", kFatal, at2 + "\" 960\": InvalidDigit"},
      {"# c\n-960;960\n", kFatal, at2 + "\"-960\": InvalidDigit"},
      {"# c\n+;960\n", kFatal, at2 + "\"+\": InvalidDigit"},
      {"# c\n960.0;960\n", kFatal, at2 + "\"960.0\": InvalidDigit"},
      {"# c\n;960\n", kFatal, at2 + "\"\": Empty"},
      {"# c\n960;4294967296\n", kFatal, at2 + "\"4294967296\": PosOverflow"},
      // Cell 1 is parsed before cell 2.
      {"# c\nx;4294967296\n", kFatal, at2 + "\"x\": InvalidDigit"},
      {"960;960\n960;0\n", kInvariant, "assertion failed: frame.out_begin < frame.out_end"},
  };
  // has_status must match both the kind and the full message text.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_TRUE(testing::has_status(parse_tsm_trace(c.text), c.kind, c.message));
  }
}

// A missing file and bytes that are not valid UTF-8 both fail while reading, before any row is
// parsed.
TEST(TsmTraceTest, UnreadableFile) {
  TempDir dir;
  EXPECT_STATUS(read_tsm_trace((dir.path() / "missing.txt").string()), kFatal,
                "failed to read time scaling trace file: No such file or directory");
  EXPECT_STATUS(read_tsm_trace(dir.write("bad.txt", "960;960\n\xC0\xAF;1\n")), kFatal,
                "failed to read time scaling trace file: stream did not contain valid UTF-8");
}

}  // namespace
}  // namespace sonivex
