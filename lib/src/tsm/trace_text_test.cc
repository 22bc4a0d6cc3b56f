/*
 * Exercises the shared trace text helpers through their public entry points: numbered line
 * reading, cell splitting, integer and float cell parsing with their error texts, cell quoting,
 * location prefixes and whole-file reading. Integer outcomes are checked for three target types at
 * once by turning each result, value or error, into one comparable string. File tests write into a
 * TempDir and compare fatal statuses by their full message text, so any change to message wording
 * in trace_text.cc has to be matched here.
 */
#include "lib/src/tsm/trace_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/status_testing.h"
#include "support/temp_dir.h"
#include "sonivex_support/quote.h"

namespace sonivex {
namespace {

using ::sonivex::testing::TempDir;

// Drains a reader into (line number, text) pairs, copying each view into a std::string so the
// result compares directly against brace-initialised expectations.
std::vector<std::pair<uint64_t, std::string>> data_lines(std::string_view text) {
  std::vector<std::pair<uint64_t, std::string>> lines;
  TraceLineReader reader(text);
  while (auto line = reader.next_data_line()) lines.emplace_back(line->number, line->text);
  return lines;
}

TEST(TraceLineReaderTest, CountsEveryLineAndSkipsCommentsAndEmptyLines) {
  const std::vector<std::pair<uint64_t, std::string>> expected = {{3, "a;b"}, {5, " x"}};
  EXPECT_EQ(data_lines("# header\n\na;b\n#x\n x\n"), expected);
  EXPECT_EQ(data_lines("# header\r\n\r\na;b\r\n#x\r\n x\r\n"), expected);
  EXPECT_EQ(data_lines("# header\n\na;b\n#x\n x"), expected);
  EXPECT_EQ(data_lines("# header\n\na;b\n#x\n x\n\n\n"), expected);
}

TEST(TraceLineReaderTest, OneCrLfAnywhereMakesCrLfTheSeparator) {
  // A lone LF then stays inside its line, as a lone CR does in an LF file.
  EXPECT_EQ(data_lines("a\nb\r\nc"),
            (std::vector<std::pair<uint64_t, std::string>>{{1, "a\nb"}, {2, "c"}}));
  // No CR LF pair occurs here, so LF is the separator and every CR is plain content: "a\r\rb"
  // stays one line and "c" keeps its trailing CR.
  EXPECT_EQ(data_lines("a\r\rb\nc\r"),
            (std::vector<std::pair<uint64_t, std::string>>{{1, "a\r\rb"}, {2, "c\r"}}));
}

// An empty text sets at_end_ in the constructor, so nothing is returned at once; a text of only
// blank and comment lines is read through and also yields nothing.
TEST(TraceLineReaderTest, NoDataLines) {
  EXPECT_TRUE(data_lines("").empty());
  EXPECT_TRUE(data_lines("\n\n# only comments\n").empty());
}

// Only a "#" as the very first byte marks a comment; lines are not trimmed, so a leading space
// makes this a data line.
TEST(TraceLineReaderTest, HashOnlyMarksACommentAtTheLineStart) {
  EXPECT_EQ(data_lines(" #x\n"), (std::vector<std::pair<uint64_t, std::string>>{{1, " #x"}}));
}

TEST(SplitCellsTest, EverySemicolonSeparates) {
  // The stale entry shows that split_cells clears the vector. A trailing ";" yields a final empty
  // cell, and an empty row still yields one empty cell, because each cell is pushed before the end
  // is checked.
  std::vector<std::string_view> cells = {"stale"};
  split_cells("960;960;", cells);
  EXPECT_EQ(cells, (std::vector<std::string_view>{"960", "960", ""}));
  split_cells("", cells);
  EXPECT_EQ(cells, (std::vector<std::string_view>{""}));
  split_cells(" 1 ;;x", cells);
  EXPECT_EQ(cells, (std::vector<std::string_view>{" 1 ", "", "x"}));
}

TEST(SplitCellsTest, CountsEveryCellButKeepsOnlyTheFirstOnes) {
  std::vector<std::string_view> cells;
  EXPECT_EQ(split_cells("1;2;3;4", cells, 2), 4u);
  EXPECT_EQ(cells, (std::vector<std::string_view>{"1", "2"}));
  // 100000 semicolons give 100001 cells: the count is every separator plus one, while max_kept
  // caps the vector at 6 entries.
  EXPECT_EQ(split_cells(std::string(100000, ';'), cells, 6), 100001u);
  EXPECT_EQ(cells.size(), 6u);
}

// Renders a parse result for type T as either its decimal value or the full error text, so one
// table row can state the expected outcome for several types.
template <typename T>
std::string parsed_text(std::string_view cell) {
  auto parsed = parse_integer_cell<T>(cell);
  if (const CellError* error = std::get_if<CellError>(&parsed)) {
    return integer_cell_error_text(cell, *error);
  }
  return std::to_string(std::get<T>(parsed));
}

TEST(IntegerCellTest, SignedAndUnsignedColumns) {
  struct Case {
    std::string_view cell;
    std::string int32, int64, uint32;
  };
  auto error = [](std::string_view quoted, const char* kind) {
    return "cannot parse integer cell " + std::string(quoted) + ": " + kind;
  };
  // Each row gives the outcome for int32_t, int64_t and uint32_t. For uint32_t a "-" is not taken
  // as a sign, so "-12" and "-0" fail as InvalidDigit, not NegOverflow; signed types read "-0" as
  // 0. The negative limit is max + 1: for int32_t 2147483647 + 1 = 2147483648, so -2147483648 fits
  // and -2147483649 is NegOverflow.
  const Case cases[] = {
      {"0", "0", "0", "0"},
      {"+12", "12", "12", "12"},
      {"-12", "-12", "-12", error("\"-12\"", "InvalidDigit")},
      {"-0", "0", "0", error("\"-0\"", "InvalidDigit")},
      {"007", "7", "7", "7"},
      {"", error("\"\"", "Empty"), error("\"\"", "Empty"), error("\"\"", "Empty")},
      {"+", error("\"+\"", "InvalidDigit"), error("\"+\"", "InvalidDigit"),
       error("\"+\"", "InvalidDigit")},
      {"-", error("\"-\"", "InvalidDigit"), error("\"-\"", "InvalidDigit"),
       error("\"-\"", "InvalidDigit")},
      {" 1", error("\" 1\"", "InvalidDigit"), error("\" 1\"", "InvalidDigit"),
       error("\" 1\"", "InvalidDigit")},
      {"1\r", error("\"1\\r\"", "InvalidDigit"), error("\"1\\r\"", "InvalidDigit"),
       error("\"1\\r\"", "InvalidDigit")},
      {"++1", error("\"++1\"", "InvalidDigit"), error("\"++1\"", "InvalidDigit"),
       error("\"++1\"", "InvalidDigit")},
      {"1.0", error("\"1.0\"", "InvalidDigit"), error("\"1.0\"", "InvalidDigit"),
       error("\"1.0\"", "InvalidDigit")},
      {"2147483647", "2147483647", "2147483647", "2147483647"},
      {"2147483648", error("\"2147483648\"", "PosOverflow"), "2147483648", "2147483648"},
      {"-2147483648", "-2147483648", "-2147483648", error("\"-2147483648\"", "InvalidDigit")},
      {"-2147483649", error("\"-2147483649\"", "NegOverflow"), "-2147483649",
       error("\"-2147483649\"", "InvalidDigit")},
      {"4294967295", error("\"4294967295\"", "PosOverflow"), "4294967295", "4294967295"},
      {"4294967296", error("\"4294967296\"", "PosOverflow"), "4294967296",
       error("\"4294967296\"", "PosOverflow")},
      {"9223372036854775807", error("\"9223372036854775807\"", "PosOverflow"),
       "9223372036854775807", error("\"9223372036854775807\"", "PosOverflow")},
      {"9223372036854775808", error("\"9223372036854775808\"", "PosOverflow"),
       error("\"9223372036854775808\"", "PosOverflow"),
       error("\"9223372036854775808\"", "PosOverflow")},
      {"-9223372036854775808", error("\"-9223372036854775808\"", "NegOverflow"),
       "-9223372036854775808", error("\"-9223372036854775808\"", "InvalidDigit")},
      {"-9223372036854775809", error("\"-9223372036854775809\"", "NegOverflow"),
       error("\"-9223372036854775809\"", "NegOverflow"),
       error("\"-9223372036854775809\"", "InvalidDigit")},
      // Beyond 64 bits while scanning.
      {"123456789012345678901234", error("\"123456789012345678901234\"", "PosOverflow"),
       error("\"123456789012345678901234\"", "PosOverflow"),
       error("\"123456789012345678901234\"", "PosOverflow")},
      {"0000000000000000000000000000001", "1", "1", "1"},
      // A cell that is not a number at all is invalid, however long it is.
      {"99999999999999999999999x", error("\"99999999999999999999999x\"", "InvalidDigit"),
       error("\"99999999999999999999999x\"", "InvalidDigit"),
       error("\"99999999999999999999999x\"", "InvalidDigit")},
  };
  // A 24-digit cell overflows 64 bits while scanning and sets magnitude_overflowed, giving
  // PosOverflow for every type; a cell with an "x" among its digits fails as InvalidDigit instead,
  // because every character is checked as a digit before any is accumulated.
  for (const Case& c : cases) {
    EXPECT_EQ(parsed_text<int32_t>(c.cell), c.int32) << c.cell;
    EXPECT_EQ(parsed_text<int64_t>(c.cell), c.int64) << c.cell;
    EXPECT_EQ(parsed_text<uint32_t>(c.cell), c.uint32) << c.cell;
  }
}

TEST(FloatCellTest, Values) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    std::string_view cell;
    double value;
  };
  // Cells pass the decimal grammar check first and are then read by parse_decimal_double, so
  // out-of-range values saturate instead of failing: 1e400 and 1000000e303 become infinity, 1e-400
  // and 0.00001e-320 become 0.0, and the subnormal 1e-310 keeps its value. "1." and ".5" pass
  // because one digit on either side of the point is enough.
  const Case cases[] = {
      {"0", 0.0},         {"20", 20.0},         {"+1.5", 1.5},          {"-1.5", -1.5},
      {"1.", 1.0},        {".5", 0.5},          {"-.5", -0.5},          {"1e3", 1000.0},
      {"1E-3", 0.001},    {"2.5e+1", 25.0},     {"007.250", 7.25},      {"0.1", 0.1},
      {"inf", inf},       {"INF", inf},         {"Infinity", inf},      {"-inf", -inf},
      {"+iNfInItY", inf}, {"1e400", inf},       {"-1e400", -inf},       {"1e-400", 0.0},
      {"0e999999", 0.0},  {"0.00001e-320", 0.0}, {"123456789e-400", 0.0},
      {"1000000e303", inf}, {"1e-310", 1e-310},
      {"1e99999999999999999999999", inf},
  };
  for (const Case& c : cases) {
    auto parsed = parse_float_cell(c.cell);
    ASSERT_TRUE(std::holds_alternative<double>(parsed)) << c.cell;
    EXPECT_EQ(std::get<double>(parsed), c.value) << c.cell;
  }
  // The sign is applied after reading, so -1e-400 becomes negative zero; EXPECT_EQ against 0.0
  // could not tell it apart, hence signbit.
  EXPECT_TRUE(std::signbit(std::get<double>(parse_float_cell("-1e-400"))));
  // NaN never compares equal, so these cases use isnan; a sign on "nan" is accepted but not
  // applied to the result.
  for (std::string_view nan : {"nan", "NaN", "-NAN", "+nan"}) {
    auto parsed = parse_float_cell(nan);
    ASSERT_TRUE(std::holds_alternative<double>(parsed)) << nan;
    EXPECT_TRUE(std::isnan(std::get<double>(parsed))) << nan;
  }
}

TEST(FloatCellTest, Errors) {
  EXPECT_EQ(std::get<CellError>(parse_float_cell("")), CellError::Empty);
  // All of these give Invalid, never Empty: a lone sign or point has no digit, an exponent needs a
  // digit, whitespace and units are not trimmed, and inf, infinity and nan must match the whole
  // body.
  for (std::string_view cell : {"-", "+", ".", "-.", "e5", ".e5", "1e", "1e+", "1e-x", "1.5.",
                                "0x10", " 1", "1 ", "1,5", "infinit", "infinityy", "nan(1)",
                                "in", "--1", "1_000", "20ms"}) {
    auto parsed = parse_float_cell(cell);
    ASSERT_TRUE(std::holds_alternative<CellError>(parsed)) << cell;
    EXPECT_EQ(std::get<CellError>(parsed), CellError::Invalid) << cell;
  }
  EXPECT_EQ(float_cell_error_text("1e", CellError::Invalid),
            "cannot parse floating point cell \"1e\": Invalid");
  EXPECT_EQ(float_cell_error_text("", CellError::Empty),
            "cannot parse floating point cell \"\": Empty");
}

TEST(QuoteCellTest, EscapesLikeADebugString) {
  struct Case {
    std::string_view cell;
    std::string_view quoted;
  };
  // The C1 controls U+0085 and U+009F are escaped like C0 controls, while NBSP and other printable
  // non-ASCII text pass through as they are.
  const Case cases[] = {
      {"", "\"\""},
      {"plain 1.5", "\"plain 1.5\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"\t\r\n", "\"\\t\\r\\n\""},
      {std::string_view("x\0y", 3), "\"x\\0y\""},
      {"\x01\x1b\x7f", "\"\\u{1}\\u{1b}\\u{7f}\""},
      {"\u0085|\u009f|\u00a0", "\"\\u{85}|\\u{9f}|\u00a0\""},  // C1 controls, then NBSP
      {"\u00b5s \u20ac", "\"\u00b5s \u20ac\""},
  };
  for (const Case& c : cases) EXPECT_EQ(quote_cell(c.cell), c.quoted) << c.quoted;
}

// Long cells are quoted in part, cut at a character boundary and marked.
TEST(QuoteCellTest, LongCellsAreCut) {
  // Exactly kMaxQuotedCellBytes is quoted whole; one byte more cuts to 100 and the marker gives
  // the full size of 101.
  EXPECT_EQ(quote_cell(std::string(100, 'x')), "\"" + std::string(100, 'x') + "\"");
  EXPECT_EQ(quote_cell(std::string(101, 'x')),
            "\"" + std::string(100, 'x') + "\"... (cut: 101 bytes in all)");
  // "é" is two bytes; the 100th byte would split one.
  const std::string accents = "x" + std::string("\xC3\xA9") + std::string(98, 'y') + "z";
  std::string wide = "x";
  for (int i = 0; i < 60; ++i) wide += "\xC3\xA9";  // 121 bytes
  // wide[100] is the continuation byte of the 50th "é", so the cut steps back to 99 and keeps "x"
  // plus 49 whole "é" (1 + 98 bytes).
  EXPECT_EQ(quote_cell(wide), "\"x" + [] {
    std::string s;
    for (int i = 0; i < 49; ++i) s += "\xC3\xA9";
    return s;
  }() + "\"... (cut: 121 bytes in all)");
  // In accents the "é" occupies bytes 1 and 2, so byte 100 is a "y", no step back is needed, and
  // the first 100 of 102 bytes are kept.
  EXPECT_EQ(quote_cell(accents), "\"" + accents.substr(0, 100) + "\"... (cut: 102 bytes in all)");
}

TEST(TraceLocationTest, MessagePrefix) {
  EXPECT_EQ((TraceLocation{"JBM trace file", 7}.message_prefix()),
            "Error in JBM trace file at line 7: ");
}

TEST(ReadTraceFileTest, ReadsValidUtf8Whole) {
  TempDir dir;
  const std::string text = "# \u00b5s \u20ac \U0001F600 \U0010FFFF\r\n1;2\r\n";
  const std::string big(300000, 'x');  // several reads
  // 300000 bytes exceed the 64 KiB read buffer, so chunks must be appended in order; the empty
  // file yields an empty string without a reserve, and the first text reaches four-byte UTF-8 up
  // to U+10FFFF.
  for (const std::string& contents : {text, std::string(), big}) {
    const Result<std::string> read = read_trace_file(dir.write("t.txt", contents), "JBM trace file");
    ASSERT_OK(read);
    EXPECT_EQ(*read, contents);
  }
}

TEST(ReadTraceFileTest, IoFailures) {
  TempDir dir;
  // Both failures come through ReadStop::kSystemError, so the text after the colon is strerror of
  // the errno from opening or reading, with no path in it.
  EXPECT_STATUS(read_trace_file((dir.path() / "missing.txt").string(), "JBM trace file"), kFatal,
                "failed to read JBM trace file: No such file or directory");
  EXPECT_STATUS(read_trace_file(dir.path().string(), "time scaling trace file"), kFatal,
                "failed to read time scaling trace file: Is a directory");
}

// Bounds that keep a trace from filling the memory: the first line over
// 1 MiB, and files over 64 MiB, are refused by name.
TEST(ReadTraceFileTest, BoundedLinesAndFiles) {
  TempDir dir;
  // The last line holds exactly 1 MiB of "2" with no newline; the bound trips only when a line's
  // byte count exceeds kMaxLineBytes, so this file is accepted.
  const std::string just_fits = dir.write("fits.txt", "1;1\n" + std::string(size_t{1} << 20, '2'));
  EXPECT_OK(read_trace_file(just_fits, "JBM trace file").status());
  // Lines are counted at each LF, so the CR LF rows still make the oversized line number 3; each
  // CR counts toward its own line's bytes.
  const std::string long_line =
      dir.write("long.txt", "1;1\r\n1;1\r\n" + std::string((size_t{1} << 20) + 1, '2'));
  EXPECT_STATUS(read_trace_file(long_line, "JBM trace file"), kFatal,
                "failed to read JBM trace file: line 3 of " + quote(long_line) +
                    " is longer than 1 MiB");
  std::string rows;
  while (rows.size() <= (size_t{64} << 20)) rows += std::string(1023, '1') + "\n";
  const std::string large = dir.write("large.txt", rows);
  EXPECT_STATUS(read_trace_file(large, "time scaling trace file"), kFatal,
                "failed to read time scaling trace file: " + quote(large) + " is larger than 64 MiB");
}

TEST(ReadTraceFileTest, InvalidUtf8) {
  TempDir dir;
  const std::string_view invalid[] = {
      "\x80",                  // continuation byte without a lead
      "\xC3",                  // truncated at the end
      "\xC3(",                 // lead without continuation
      "\xC0\x80",              // overlong NUL
      "\xE0\x80\xAF",          // overlong "/"
      "\xED\xA0\x80",          // surrogate U+D800
      "\xF4\x90\x80\x80",      // above U+10FFFF
      "\xF8\x88\x80\x80\x80",  // five-byte form
      "\xFF",
  };
  for (std::string_view bytes : invalid) {
    SCOPED_TRACE(quote_cell(bytes));
    // Each bad sequence follows a valid row and ends with LF, so it trips only the UTF-8 check
    // made over the whole contents after reading, not a line or size bound.
    const std::string path = dir.write("bad.txt", "1;2\n" + std::string(bytes) + "\n");
    EXPECT_STATUS(read_trace_file(path, "JBM trace file"), kFatal,
                  "failed to read JBM trace file: stream did not contain valid UTF-8");
  }
}

TEST(ReadTraceFileTest, CellsAsNumbersOrFailuresNamingTheLine) {
  const TraceLocation location{"time scaling trace file", 12};
  // An explicit "+" is accepted for an unsigned column; in failures the location prefix and the
  // cell error text are joined with nothing between them.
  const Result<uint32_t> integer = integer_cell<uint32_t>("+960", location);
  ASSERT_OK(integer);
  EXPECT_EQ(*integer, 960u);
  const Result<double> real = float_cell("-20.5", location);
  ASSERT_OK(real);
  EXPECT_EQ(*real, -20.5);
  EXPECT_STATUS(integer_cell<uint32_t>("-5", location), kFatal,
                "Error in time scaling trace file at line 12: cannot parse integer cell "
                "\"-5\": InvalidDigit");
  EXPECT_STATUS(float_cell("x", location), kFatal,
                "Error in time scaling trace file at line 12: cannot parse floating point cell "
                "\"x\": Invalid");
}

}  // namespace
}  // namespace sonivex
