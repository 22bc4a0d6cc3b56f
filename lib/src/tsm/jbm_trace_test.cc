/*
 * Tests for the JBM trace reader and for turning its entries into a TSM mapping. Texts are parsed
 * with parse_jbm_trace, or written to a temporary directory and read with read_jbm_trace. trace()
 * builds entries from (rtpTs, playTime) pairs. frames_of and length_error_of split a mapping
 * result into its frames or its length error, so each expectation compares plain values. Most
 * mapping cases use 48 kHz and 20 ms frames, where one millisecond is 48 samples and one frame is
 * 960.
 */
#include "lib/src/tsm/jbm_trace.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "support/status_testing.h"
#include "support/temp_dir.h"
#include "sonivex_support/number_format.h"

namespace sonivex {
namespace {

using ::sonivex::testing::TempDir;
using ::sonivex::testing::value_or_failure;

using MappingOrLengthError = std::variant<TsmMapping, JbmLengthError>;

// One data row of a generated trace; an rtp_ts of -1 gives a frame for which no packet was
// decoded.
struct TimedRow {
  int64_t rtp_ts;
  double play_time;
};

// A trace text with one row per (rtpTs, playTime), no reception times.
std::string trace_text(std::initializer_list<TimedRow> rows) {
  std::string text = "# rtpSeqNo;rtpTs;rcvTime;playTime;active\n";
  for (const TimedRow& row : rows) {
    // Each row has five cells, so column6 reads as 0. rcvTime -1 means no reception time, which
    // passes the playTime >= rcvTime check for any playTime.
    text += "0;" + std::to_string(row.rtp_ts) + ";-1;" + format_shortest(row.play_time) + ";1\n";
  }
  return text;
}

std::vector<JbmTraceEntry> trace(std::initializer_list<TimedRow> rows) {
  return value_or_failure(parse_jbm_trace(trace_text(rows)));
}

// A failed result or a length error is recorded as a non-fatal test failure and gives no frames,
// so the calling comparison fails too without aborting the test.
std::vector<TsmFrame> frames_of(const Result<MappingOrLengthError>& result) {
  if (!result.ok()) {
    ADD_FAILURE() << result.status().message();
    return {};
  }
  if (const JbmLengthError* error = std::get_if<JbmLengthError>(&result.value())) {
    ADD_FAILURE() << error->text();
    return {};
  }
  return std::get<TsmMapping>(result.value()).frames();
}

// Turns every outcome into a string, so one EXPECT_EQ tells a length error from a failure
// ("failed: ...") or from a mapping.
std::string length_error_of(const Result<MappingOrLengthError>& result) {
  if (!result.ok()) return "failed: " + result.status().message();
  if (const JbmLengthError* error = std::get_if<JbmLengthError>(&result.value())) {
    return error->text();
  }
  return "no length error";
}

TEST(JbmTraceTest, ReadsEveryColumn) {
  ASSERT_OK_AND_ASSIGN(const auto entries,
                       parse_jbm_trace("7;0;-1;0;1\n"
                                       "-8;20;15;20.5;0;3;extra;;\n"));  // cells after the sixth are not read
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].line, 1u);
  EXPECT_EQ(entries[0].column1, 7);
  EXPECT_EQ(entries[0].rtpTs, 0);
  EXPECT_EQ(entries[0].rcvTime, -1);
  EXPECT_EQ(entries[0].playTime, 0.0);
  EXPECT_TRUE(entries[0].column5);
  EXPECT_EQ(entries[0].column6, 0);
  EXPECT_EQ(entries[1].line, 2u);
  // column1 is signed, so a negative value is accepted.
  EXPECT_EQ(entries[1].column1, -8);
  EXPECT_EQ(entries[1].rtpTs, 20);
  EXPECT_EQ(entries[1].rcvTime, 15);
  EXPECT_EQ(entries[1].playTime, 20.5);
  EXPECT_FALSE(entries[1].column5);
  EXPECT_EQ(entries[1].column6, 3);
}

TEST(JbmTraceTest, CrLfAndLfGiveTheSameEntriesAndLineNumbers) {
  const std::string lf = "# header\n\n1;0;-1;0;1;0\n# comment\n2;-1;-1;20;0;0\n3;20;30;40.25;1;0\n";
  std::string crlf;
  // Replaces each LF with CR LF, giving the same text with Windows line endings.
  for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  ASSERT_OK_AND_ASSIGN(const auto from_lf, parse_jbm_trace(lf));
  ASSERT_OK_AND_ASSIGN(const auto from_crlf, parse_jbm_trace(crlf));
  ASSERT_EQ(from_lf.size(), 3u);
  ASSERT_EQ(from_crlf.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(from_crlf[i].line, from_lf[i].line);
    EXPECT_EQ(from_crlf[i].rtpTs, from_lf[i].rtpTs);
    EXPECT_EQ(from_crlf[i].playTime, from_lf[i].playTime);
    EXPECT_EQ(from_crlf[i].column6, from_lf[i].column6);
  }
  EXPECT_EQ(from_lf[0].line, 3u);
  EXPECT_EQ(from_lf[1].line, 5u);
  EXPECT_EQ(from_lf[2].line, 6u);
}

TEST(JbmTraceTest, ReceptionTimes) {
  // No reception time (any negative value) passes with any playTime; a
  // packet may be played at the moment it arrives.
  ASSERT_OK_AND_ASSIGN(const auto entries,
                       parse_jbm_trace("0;0;-1;0;1\n0;20;-7;20;1\n0;40;40;40;1\n"));
  EXPECT_EQ(entries.size(), 3u);
}

TEST(JbmTraceTest, UnwrapsTheRtpTimestamp) {
  // A step back by more than 2^31 is a wrap of the 32-bit timestamp; later
  // timestamps keep the offset, and a second wrap adds another 2^32.
  const auto entries = trace({{4294967276, 0},
                              {0, 20},
                              {-1, 40},
                              {40, 60},
                              {4294967280, 80},
                              {0, 100}});
  // 4294967276 followed by 0 steps back by more than 2^31, so 0 + 2^32 = 4294967296. The -1 row is
  // kept as is and skipped, so 40 is compared with 0 and keeps the offset. 4294967280 followed by
  // 0 is a second wrap, giving 2 × 2^32 = 8589934592.
  const int64_t expected[] = {4294967276, 4294967296, -1, 4294967336, 8589934576, 8589934592};
  ASSERT_EQ(entries.size(), 6u);
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(entries[i].rtpTs, expected[i]) << i;
}

TEST(JbmTraceTest, ReadsAFile) {
  TempDir dir;
  ASSERT_OK_AND_ASSIGN(const auto entries,
                       read_jbm_trace(dir.write("t.txt", "1;0;-1;0;1\r\n2;20;-1;20;1\r\n")));
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].line, 2u);
}

// Malformed text is a fatal failure; a row with too few cells breaks an
// invariant of the reader.
TEST(JbmTraceTest, ReadingFailures) {
  struct Case {
    std::string text;
    std::string message;
    StatusKind kind = StatusKind::kFatal;
  };
  const std::string at3 = "Error in JBM trace file at line 3: ";
  // At least two entries are required. Integer cells are range-checked for their own type (column1
  // and rcvTime 32-bit, rtpTs 64-bit). Cells are not trimmed, so a space or tab fails, and an
  // empty cell fails as Empty. A row with only four cells is an invariant failure, not a fatal
  // one.
  const Case cases[] = {
      {"", "JBM trace file is not valid, contains too few entries"},
      {"# header only\n\n", "JBM trace file is not valid, contains too few entries"},
      {"0;0;-1;0;1\n", "JBM trace file is not valid, contains too few entries"},
      {"0;0;-1;0;1\n0;20;-1;20\n", "assertion failed: cells.len() >= 5", StatusKind::kInvariant},
      {"# a\n# b\n1;x;-1;0;0\n", at3 + "cannot parse integer cell \"x\": InvalidDigit"},
      {"# a\n\n2147483648;0;-1;0;0\n", at3 + "cannot parse integer cell \"2147483648\": PosOverflow"},
      {"# a\n\n1;-9223372036854775809;-1;0;0\n",
       at3 + "cannot parse integer cell \"-9223372036854775809\": NegOverflow"},
      {"# a\n\n1;0;-2147483649;0;0\n",
       at3 + "cannot parse integer cell \"-2147483649\": NegOverflow"},
      {"# a\n\n1;0;-1;;0\n", at3 + "cannot parse floating point cell \"\": Empty"},
      {"# a\n\n1;0;-1;2O;0\n", at3 + "cannot parse floating point cell \"2O\": Invalid"},
      {"# a\n\n1;0;-1;0;\n", at3 + "cannot parse integer cell \"\": Empty"},
      {"# a\n\n1;0;-1;0;0; 1\n", at3 + "cannot parse integer cell \" 1\": InvalidDigit"},
      {"# a\n\n1;0;-1;0;0;1\t\n", at3 + "cannot parse integer cell \"1\\t\": InvalidDigit"},
      // An LF file with a CR at the end of a line: the CR belongs to the last cell.
      {"# a\n\n1;0;-1;0;1\r", at3 + "cannot parse integer cell \"1\\r\": InvalidDigit"},
      // Columns are parsed in order: rtpTs fails before playTime.
      {"# a\n\n1;+;-1;x;1\n", at3 + "cannot parse integer cell \"+\": InvalidDigit"},
      // Every row is parsed before the first is validated.
      {"0;0;-1;-5;1\n0;20;-1;20;1\n1;0;-1;0;1;z\n",
       at3 + "cannot parse integer cell \"z\": InvalidDigit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_TRUE(testing::has_status(parse_jbm_trace(c.text), c.kind, c.message));
  }
}

TEST(JbmTraceTest, ValidationFailures) {
  struct Case {
    std::string text;
    std::string message;
  };
  const std::string at2 = "Error in JBM trace file at line 2: ";
  // -0.5 and -inf both give "playTime < 0", so the sign is checked before finiteness; 1e400 is
  // reported as not finite. An rtpTs equal to its predecessor is a duplicate, a smaller one is not
  // increasing, and -1 is the only negative rtpTs accepted. In the last case, 0 after 2^63 − 1 is
  // a wrap that adds 2^32, and 2^63 − 1 + 2^32 does not fit int64.
  const Case cases[] = {
      {"0;0;-1;0;1\n0;20;-1;-0.5;1\n", at2 + "playTime < 0"},
      {"0;0;-1;0;1\n0;20;-1;-inf;1\n", at2 + "playTime < 0"},
      {"0;0;-1;0;1\n0;20;-1;NaN;1\n", at2 + "playTime is not a finite number"},
      {"0;0;-1;0;1\n0;20;-1;inf;1\n", at2 + "playTime is not a finite number"},
      {"0;0;-1;0;1\n0;20;-1;1e400;1\n", at2 + "playTime is not a finite number"},
      {"0;0;-1;20;1\n0;20;-1;20;1\n", at2 + "playTime not strictly increasing"},
      {"0;0;-1;20;1\n0;20;-1;19.5;1\n", at2 + "playTime not strictly increasing"},
      // playTime is checked before the reception time.
      {"0;0;-1;20;1\n0;20;90;20;1\n", at2 + "playTime not strictly increasing"},
      {"0;0;-1;0;1\n0;20;30;20;1\n", at2 + "playTime(20) < rcvTime(30)"},
      {"0;0;-1;0;1\n0;20;21;20.5;1\n", at2 + "playTime(20.5) < rcvTime(21)"},
      {"0;0;-1;0;1\n0;20;1;0.1;1\n", at2 + "playTime(0.1) < rcvTime(1)"},
      {"0;20;-1;0;1\n0;20;-1;20;1\n", at2 + "duplicated rtpTs found"},
      {"0;100;-1;0;1\n0;60;-1;20;1\n", at2 + "rtpTs not strictly increasing"},
      // A step back by exactly 2^31 is not a wrap.
      {"0;2147483648;-1;0;1\n0;0;-1;20;1\n", at2 + "rtpTs not strictly increasing"},
      {"0;0;-1;0;1\n0;-2;-1;20;1\n", at2 + "unexpected rtpTs: -2"},
      // Unwrapping a timestamp near the signed 64-bit limit cannot overflow.
      {"0;9223372036854775807;-1;0;1\n0;0;-1;20;1\n0;9223372036854775807;-1;40;1\n",
       "Error in JBM trace file at line 3: rtpTs 9223372036854775807 is too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_STATUS(parse_jbm_trace(c.text), kFatal, c.message);
  }
}

TEST(JbmTraceTest, UnreadableFile) {
  TempDir dir;
  // A missing file and a file containing a byte that is not valid UTF-8 both fail before any row
  // is parsed.
  EXPECT_STATUS(read_jbm_trace((dir.path() / "missing.txt").string()), kFatal,
                "failed to read JBM trace file: No such file or directory");
  const std::string latin1 = dir.write("latin1.txt", "# caf\xE9\n0;0;-1;0;1\n0;20;-1;20;1\n");
  EXPECT_STATUS(read_jbm_trace(latin1), kFatal,
                "failed to read JBM trace file: stream did not contain valid UTF-8");
}

TEST(JbmTraceToMappingTest, TailMustFitTheWavLength) {
  // The three entries give two 960-sample frames and a tail that starts at 1920 and expects one
  // frame more: 2880 samples, or 60 ms. The tail keeps in_end at 2880 while out_end takes the WAV
  // length, so 2400 (480 of tail, ratio 0.5) and 3360 (1440, ratio 1.5) pass. 2399 and 3361 fail,
  // and actual is total / 48, e.g. 2399 / 48 = 49.979 ms.
  const auto entries = trace({{0, 0}, {20, 20}, {40, 40}});
  const std::vector<TsmFrame> head = {{0, 960, 0, 960}, {960, 1920, 960, 1920}};
  struct Case {
    uint64_t total;
    TsmFrame tail;
  };
  // Ratios 1, 0.5 and 1.5 of the one frame length the tail expects.
  for (const Case& c : {Case{2880, {1920, 2880, 1920, 2880}}, Case{2400, {1920, 2880, 1920, 2400}},
                        Case{3360, {1920, 2880, 1920, 3360}}}) {
    std::vector<TsmFrame> expected = head;
    expected.push_back(c.tail);
    EXPECT_EQ(frames_of(jbm_trace_to_mapping(entries, 48000, 20, c.total)), expected) << c.total;
  }
  EXPECT_EQ(length_error_of(jbm_trace_to_mapping(entries, 48000, 20, 2399)),
            "JBM trace has invalid length. Expected: 60ms, actual: 49.979ms");
  EXPECT_EQ(length_error_of(jbm_trace_to_mapping(entries, 48000, 20, 3361)),
            "JBM trace has invalid length. Expected: 60ms, actual: 70.02ms");
  // Shorter than the played frames themselves.
  EXPECT_EQ(length_error_of(jbm_trace_to_mapping(entries, 48000, 20, 1000)),
            "JBM trace has invalid length. Expected: 60ms, actual: 20.833ms");
}

TEST(JbmTraceToMappingTest, ExpectedLengthCountsEveryTrailingFrame) {
  // Two entries after the last frame's end: the trace expects 1920 + 2 × 960.
  const auto entries = trace({{0, 0}, {20, 20}, {-1, 40}, {-1, 60}});
  // Neither -1 row has a later decoded packet to merge into, so both count toward the tail that
  // starts where the second frame ends, at 1920.
  EXPECT_EQ(length_error_of(jbm_trace_to_mapping(entries, 48000, 20, 1000)),
            "JBM trace has invalid length. Expected: 80ms, actual: 20.833ms");
  EXPECT_EQ(frames_of(jbm_trace_to_mapping(entries, 48000, 20, 3840)),
            (std::vector<TsmFrame>{{0, 960, 0, 960}, {960, 1920, 960, 1920},
                                   {1920, 3840, 1920, 3840}}));
}

TEST(JbmTraceToMappingTest, FramesWithoutPacketMergeIntoTheNextDecodedFrame) {
  // The two rows without a packet join the frame that ends at rtpTs 60, giving input [960, 60 × 48
  // = 2880) played from 20 ms to 60 ms, i.e. output [960, 2880).
  const auto entries = trace({{0, 0}, {-1, 20}, {-1, 40}, {60, 60}});
  EXPECT_EQ(frames_of(jbm_trace_to_mapping(entries, 48000, 20, 3840)),
            (std::vector<TsmFrame>{{0, 960, 0, 960}, {960, 2880, 960, 2880},
                                   {2880, 3840, 2880, 3840}}));
}

TEST(JbmTraceToMappingTest, LeadingFramesWithoutPacketStartAtZero) {
  // The two leading rows without a packet become one frame with empty input and output [0, 1920).
  // The first decoded packet then starts the input at 0, so the mapping still starts at (0, 0).
  const auto entries = trace({{-1, 0}, {-1, 20}, {0, 40}, {20, 60}});
  EXPECT_EQ(frames_of(jbm_trace_to_mapping(entries, 48000, 20, 3840)),
            (std::vector<TsmFrame>{{0, 0, 0, 1920}, {0, 960, 1920, 2880},
                                   {960, 1920, 2880, 3840}}));
}

TEST(JbmTraceToMappingTest, StretchedAndCompressedFrames) {
  // At 16 kHz (16 samples per ms, 320 per frame), the second packet played at 25 ms stretches the
  // first 320 input samples to 400. The next frame keeps only 240 output samples, a compression by
  // 80, and the tail is unscaled.
  const auto entries = trace({{0, 0}, {20, 25}, {40, 40}});
  EXPECT_EQ(frames_of(jbm_trace_to_mapping(entries, 16000, 20, 960)),
            (std::vector<TsmFrame>{{0, 320, 0, 400}, {320, 640, 400, 640},
                                   {640, 960, 640, 960}}));
}

TEST(JbmTraceToMappingTest, PlayTimeBelowOneSamplePeriodStartsAtZero) {
  // At 48 kHz one sample lasts 0.0208 ms: 0.02 ms is still sample 0.
  const auto entries = trace({{0, 0.02}, {20, 20}});
  // 0.02 × 48 = 0.96 is rounded down to sample 0, while 0.03 in InconsistentTraces gives 1.44 → 1
  // and fails the start check.
  EXPECT_EQ(frames_of(jbm_trace_to_mapping(entries, 48000, 20, 1920)),
            (std::vector<TsmFrame>{{0, 960, 0, 960}, {960, 1920, 960, 1920}}));
}

TEST(JbmTraceToMappingTest, FrameLengthIsRoundedDown) {
  // 20 ms at 44.1 kHz is 882 samples; 10 ms at 22.05 kHz is 220.5 → 220.
  const auto entries = trace({{0, 0}, {-1, 10}});
  // The frame length and the 10 ms playTime both give 220 samples, so the row without a packet
  // becomes a one-frame tail [220, 440) that a total of 440 fits exactly.
  EXPECT_EQ(frames_of(jbm_trace_to_mapping(entries, 22050, 10, 440)),
            (std::vector<TsmFrame>{{0, 220, 0, 220}, {220, 440, 220, 440}}));
}

TEST(JbmTraceToMappingTest, ReadsTheCommittedDecoderTrace) {
  ASSERT_OK_AND_ASSIGN(const auto entries,
                       read_jbm_trace(SONIVEX_FIXTURES_DIR "/traces/cut_jbm_trace.txt"));
  ASSERT_EQ(entries.size(), 12u);
  EXPECT_EQ(entries[0].line, 8u);
  const auto result = jbm_trace_to_mapping(entries, 48000, 20, 11520);
  const std::vector<TsmFrame> expected = {
      {0, 0, 0, 960},          {0, 960, 960, 1920},     {960, 1920, 1920, 2880},
      {1920, 2880, 2880, 4080}, {2880, 3840, 4080, 5040}, {3840, 4800, 5040, 6000},
      {4800, 5760, 6000, 6720}, {5760, 6720, 6720, 7680}, {6720, 7680, 7680, 8640},
      {7680, 8640, 8640, 9600}, {8640, 10560, 9600, 11520},
  };
  // frames_of records a failed result itself, so comparing frames before ASSERT_OK still gives a
  // readable failure.
  EXPECT_EQ(frames_of(result), expected);
  ASSERT_OK(result);
  ASSERT_TRUE(std::holds_alternative<TsmMapping>(*result));
  EXPECT_EQ(std::get<TsmMapping>(*result).len_pre_tsm(), 10560u);
  EXPECT_EQ(std::get<TsmMapping>(*result).len_post_tsm(), 11520u);
}

// Frames that break the mapping's invariants are invariant failures.
TEST(JbmTraceToMappingTest, InconsistentTraces) {
  struct Case {
    std::vector<JbmTraceEntry> entries;
    uint32_t sample_rate;
    uint32_t frame_ms;
    uint64_t total;
    std::string message;
  };
  // rtpTs 20 × 48 = 960 and playTime 0.03 × 48 → 1 both miss the (0, 0) start, and with no decoded
  // packet no frame is built. In the wrap case, 0 after 10^13 steps back by more than 2^31, so
  // only 2^32 is added; that stays below 10^13, making in_end fall before in_begin.
  const Case cases[] = {
      {trace({{20, 0}, {40, 20}}), 48000, 20, 1920,
       "assertion `left == right` failed: TSM mapping must start at sample 0\n  left: 960\n right: 0"},
      {trace({{0, 0.03}, {20, 20}}), 48000, 20, 1920,
       "assertion `left == right` failed: TSM mapping must start at sample 0\n  left: 1\n right: 0"},
      {trace({{-1, 0}, {-1, 20}, {-1, 40}}), 48000, 20, 2880,
       "At least one frame must be present"},
      // Two playTimes within one sample period give a frame without output.
      {trace({{0, 0}, {20, 0.01}}), 48000, 20, 960,
       "assertion failed: frame.out_begin < frame.out_end"},
      // A timestamp that wrapped to below its predecessor's unwrapped value.
      {trace({{0, 0}, {10000000000000, 20}, {0, 40}}), 48000, 20, 2880,
       "assertion failed: frame.in_begin <= frame.in_end"},
      // The tail of 0 samples that a frame length of 0 expects.
      {trace({{0, 0}, {20, 20}}), 48000, 0, 960,
       "assertion failed: frame.out_begin < frame.out_end"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_STATUS(jbm_trace_to_mapping(c.entries, c.sample_rate, c.frame_ms, c.total), kInvariant,
                  c.message);
  }
}

// Values that cannot be sample positions are fatal failures instead of
// wrapping.
TEST(JbmTraceToMappingTest, RangeLimits) {
  const auto entries = trace({{0, 0}, {20, 20}});
  // A sample rate of 0 is refused before any frame is built. 100000 ms × 48000 Hz = 4.8 × 10^9
  // exceeds the 32-bit product that the next test shows as the largest accepted.
  EXPECT_STATUS(jbm_trace_to_mapping(entries, 0, 20, 0), kFatal,
                "JBM trace cannot be used with a sample rate of 0");
  EXPECT_STATUS(jbm_trace_to_mapping(entries, 48000, 100000, 0), kFatal,
                "frame size of 100000 ms at 48000 Hz is too large");
  // rtpTs × 48 beyond 64 bits.
  EXPECT_STATUS(jbm_trace_to_mapping(trace({{0, 0}, {4611686018427387904, 20}}), 48000, 20, 1920),
                kFatal, "Error in JBM trace file at line 3: rtpTs 4611686018427387904 is too large");
  // in(prev) = 2^64 − 2 plus one frame length of 40.
  EXPECT_STATUS(jbm_trace_to_mapping(trace({{0, 0}, {9223372036854775807, 20}, {-1, 40}}), 2000,
                                     20, 120),
                kFatal, "JBM trace is too long: sample positions do not fit in 64 bits");
}

TEST(JbmTraceToMappingTest, LargestThirtyTwoBitFrameProductIsAccepted) {
  // 4294967295 ms × 1 Hz is the largest product that fits 32 bits: a frame
  // of 4294967 samples.
  const auto entries = trace({{0, 0}, {-1, 1000}});
  // At 1 Hz the frame is 4294967295 / 1000 = 4294967 samples and playTime 1000 ms is sample 1. The
  // tail therefore starts at 1 and expects 1 + 4294967 = 4294968 samples, i.e. 4294968 s against a
  // WAV of 1 s.
  const auto result = jbm_trace_to_mapping(entries, 1, 4294967295u, 1);
  EXPECT_EQ(length_error_of(result), "JBM trace has invalid length. Expected: 4294968s, actual: 1s");
}

}  // namespace
}  // namespace sonivex
