/*
 * Checks the exact text of row and totals lines, how ids are escaped, and the plot and excerpt
 * names and their recognisers. It also checks progress_text and shard parsing and selection. Each
 * test builds its records or inputs in place and compares them with literal expected strings or
 * booleans.
 */
#include "suite/src/summary.h"

#include <gtest/gtest.h>

#include "suite/src/command_line.h"
#include "suite/src/progress_bar.h"

namespace sonivex::suite {
namespace {

// Fills only the fields row_line and Totals::add read; row, rows and the fault fields stay at
// their defaults.
RowRecord record(std::string id, Verdict verdict, std::string mld, std::string threshold,
                 double seconds) {
  RowRecord r;
  r.id = std::move(id);
  r.verdict = verdict;
  r.overall_mld = std::move(mld);
  r.threshold = std::move(threshold);
  r.seconds = seconds;
  return r;
}

TEST(SummaryTest, RowAndTotalsLines) {
  Totals totals;
  const RowRecord rows[] = {
      record("a b", Verdict::kDiffer, "5.73989", "", 0.4126),
      record("x/y.wav", Verdict::kAccepted, "1.25", "4", 1.0),
      record("same", Verdict::kBitExact, "0", "NaN", 0.0004),
      record("broken", Verdict::kFatal, "", "2", 0.0),
      record("rate", Verdict::kError, "", "", 0.0),
  };
  // These are matched to rows by index. Empty MLD or threshold shows "-", 0.4126 rounds to 0.413,
  // 0.0004 to 0.000, and a "NaN" threshold passes through as text.
  const char* lines[] = {
      "row\ta b\tdiffer\t5.73989\t-\t0.413\n",
      "row\tx/y.wav\taccepted\t1.25\t4\t1.000\n",
      "row\tsame\tbit_exact\t0\tNaN\t0.000\n",
      "row\tbroken\tfatal\t-\t2\t0.000\n",
      "row\trate\terror\t-\t-\t0.000\n",
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    EXPECT_EQ(row_line(rows[i]), lines[i]);
    totals.add(rows[i]);
  }
  // Five pairs: one bit-exact, one accepted, one failed (differ) and two errors (fatal and error).
  // The wall time 12.3456 prints as 12.346.
  EXPECT_EQ(totals_line(totals, 12.3456),
            "totals\tpairs=5\tbit_exact=1\taccepted=1\tfailed=1\terrors=2\twall=12.346\n");
  EXPECT_EQ(totals.exit_status(), 1);

  // Accepted and bit-exact rows alone give status 0, and so does an empty Totals.
  Totals passing;
  passing.add(rows[1]);
  passing.add(rows[2]);
  EXPECT_EQ(passing.exit_status(), 0);
  EXPECT_EQ(Totals().exit_status(), 0);
}

// An id read from a shard line may hold tabs, line feeds, escape sequences
// or bytes that are not UTF-8: the row line shows it quoted as messages
// quote text, one field on one line, and two ids never alike.
TEST(SummaryTest, RowLinesEscapeIdsThatWouldBreakThem) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain id", "plain id"},
      {"a\tb\nrow\tfake\tbit_exact", "\"a\\tb\\nrow\\tfake\\tbit_exact\""},
      {"\x1b[31mred", "\"\\u{1b}[31mred\""},
      {"x\xff", "\"x\\xFF\""},
      {"x\xfe", "\"x\\xFE\""},
  };
  for (const auto& [id, shown] : cases) {
    RowRecord record;
    record.id = id;
    record.verdict = Verdict::kDiffer;
    EXPECT_EQ(row_line(record), "row\t" + shown + "\tdiffer\t-\t-\t0.000\n");
    // The side and the paths at fault of a row that could not be compared
    // alike (a path may hold anything a file name holds).
    record.verdict = Verdict::kError;
    record.fault_side = "pair";
    // The id is reused as the cut path, so the fault fields are held to the same escaping.
    record.fault_paths = {"ref.wav", id};
    EXPECT_EQ(row_line(record), "row\t" + shown + "\terror\t-\t-\t0.000\tpair\tref.wav\t" + shown + "\n");
  }
}

TEST(SummaryTest, PlotNamesAreUniquePerRowAndSafeAsFileNames) {
  RowRecord r;
  r.row = 7;
  r.rows = 1200;
  r.id = "dir/sub dir/ä.wav";
  // With 1200 rows, row 7 is padded to four digits. "/", the space and each of the two bytes of
  // "ä" become "_".
  EXPECT_EQ(plot_file_name(r), "0007-dir_sub_dir___.wav.svg");
  EXPECT_EQ(excerpt_file_name(r, ExcerptSide::kRef), "0007-dir_sub_dir___.wav.ref.wav");
  EXPECT_EQ(excerpt_file_name(r, ExcerptSide::kCut), "0007-dir_sub_dir___.wav.cut.wav");
  // With 7 rows the width is 1, so there is no padding. The 100-byte id is cut to 80, and the
  // names produced must pass their own recognisers.
  r.rows = 7;
  r.id = std::string(100, 'x');
  EXPECT_EQ(plot_file_name(r), "7-" + std::string(80, 'x') + ".svg");
  EXPECT_TRUE(is_plot_file_name(plot_file_name(r)));
  EXPECT_EQ(excerpt_file_name(r, ExcerptSide::kCut), "7-" + std::string(80, 'x') + ".cut.wav");
  EXPECT_TRUE(is_excerpt_file_name(excerpt_file_name(r, ExcerptSide::kRef)));
  EXPECT_TRUE(is_excerpt_file_name(excerpt_file_name(r, ExcerptSide::kCut)));
}

// What --html may remove as a plot or excerpt of an earlier run: only names
// it writes, each kind by its own rule.
TEST(SummaryTest, PlotAndExcerptFileNamesAreRecognised) {
  struct Case {
    std::string name;
    bool plot;
    bool excerpt;
  };
  // An empty id ("12-") is accepted, and 81 id bytes are not. Suffixes are case-sensitive. A plot
  // name is never taken as an excerpt name, nor the reverse, and "1-a.wav" is neither.
  const Case cases[] = {
      {"1-a.svg", true, false},
      {"0007-dir_sub_dir___.wav.svg", true, false},
      {"12-.svg", true, false},
      {"1-a.ref.wav", false, true},
      {"0007-dir_sub.wav.cut.wav", false, true},
      {"12-.ref.wav", false, true},
      {"1-" + std::string(80, 'x') + ".ref.wav", false, true},
      {"1-" + std::string(81, 'x') + ".svg", false, false},
      {"1-" + std::string(81, 'x') + ".cut.wav", false, false},
      {"index.html", false, false},
      {"a-1.svg", false, false},
      {"-x.svg", false, false},
      {"1-x.SVG", false, false},
      {"1-a b.svg", false, false},
      {"1_x.svg", false, false},
      {"logo.svg", false, false},
      {"1-x.svg.bak", false, false},
      {"1-a.wav", false, false},
      {"1-a.REF.wav", false, false},
      {"1-a b.ref.wav", false, false},
      {"a-1.cut.wav", false, false},
      {"1-a.ref.wav.bak", false, false},
      {"take.ref.wav", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(is_plot_file_name(c.name), c.plot);
    EXPECT_EQ(is_excerpt_file_name(c.name), c.excerpt);
  }
}

TEST(SummaryTest, ProgressTextEstimatesFromTheFinishedPairs) {
  // 50 of 200 pairs after 30 s is 0.6 s each, and 150 pairs left gives 90 s, "1:30". Likewise 1 of
  // 3 after 3000 s leaves 6000 s, "1:40:00". The 20-cell bar fills 5 cells for 50/200 and 6 for
  // 1/3.
  EXPECT_EQ(progress_text(0, 200, 3.0), "[--------------------] 0/200 pairs, ETA --:--");
  EXPECT_EQ(progress_text(50, 200, 30.0), "[#####---------------] 50/200 pairs, ETA 1:30");
  EXPECT_EQ(progress_text(1, 3, 3000.0), "[######--------------] 1/3 pairs, ETA 1:40:00");
  EXPECT_EQ(progress_text(3, 3, 9.0), "[####################] 3/3 pairs, ETA 0:00");
}

TEST(SummaryTest, ShardsSplitTheRowsIntoDisjointCompleteShares) {
  struct Case {
    const char* text;
    bool valid;
  };
  // Only INDEX/COUNT with 1 ≤ INDEX ≤ COUNT, one slash and no other characters is accepted.
  const Case cases[] = {{"1/1", true}, {"3/4", true}, {"4/4", true}, {"0/4", false},
                        {"5/4", false}, {"1/0", false}, {"1", false},  {"1/", false},
                        {"/2", false},  {"a/2", false}, {"1/2/3", false}, {" 1/2", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_shard(c.text).has_value(), c.valid);
  }
  // Each position 1 to 50 must be taken by exactly one shard, the one with index
  // (position-1)%count+1: for example, position 8 of 3 shards goes to index 2.
  for (uint32_t count : {1u, 2u, 3u, 7u}) {
    for (uint64_t position = 1; position <= 50; ++position) {
      int takers = 0;
      for (uint32_t index = 1; index <= count; ++index) {
        if (Shard{index, count}.takes(position)) {
          ++takers;
          EXPECT_EQ((position - 1) % count + 1, index);
        }
      }
      EXPECT_EQ(takers, 1) << position << " of shards " << count;
    }
  }
}

}  // namespace
}  // namespace sonivex::suite
