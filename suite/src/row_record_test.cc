#include "suite/src/row_record.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "sonivex/mld_plot.h"
#include "sonivex/json_report.h"
#include "suite/src/sha256.h"
#include "support/temp_dir.h"
#include "support/wav_builder.h"

namespace sonivex::suite {
namespace {

std::string fixture(const std::string& name) {
  return std::string(SONIVEX_FIXTURES_DIR) + "/e2e/" + name;
}

const RowContext kFull{"run-7", std::string(64, 'a'), true};
const RowContext kSummary{"run-7", std::string(64, 'a'), false};
const RowContext kExcerpts{"run-7", std::string(64, 'a'), false, true};

SuiteRow row_of(const std::string& id, const std::string& ref, const std::string& cut) {
  SuiteRow row;
  row.id = id;
  row.options.ref_wav = ref;
  row.options.cut_wav = cut;
  return row;
}

// The line carries sonivex-cli's JSON document of the pair unchanged after
// the suite's members, for every kind of outcome: with the per-segment lists
// at the full detail, without them (as --json without them) by default.
TEST(RowRecordTest, LineIsTheDocumentOfThePairAfterTheSuitesMembers) {
  SuiteRow accepted = row_of("acc", fixture("stereo_ref.wav"), fixture("stereo_cut.wav"));
  accepted.options.mld_max = 10.0f;
  SuiteRow unpaired = row_of("one side", fixture("tone_ref.wav"), "nowhere.wav");
  unpaired.unpaired = "only in --ref-dir";
  const SuiteRow rows[] = {
      row_of("differ", fixture("speech_ref.wav"), fixture("speech_cut.wav")),
      accepted,
      row_of("same", fixture("tone_ref.wav"), fixture("tone_ref.wav")),
      row_of("rate", fixture("tone_44k.wav"), fixture("tone_ref.wav")),
      row_of("gone", fixture("none.wav"), fixture("tone_ref.wav")),
      unpaired,
  };
  for (const SuiteRow& row : rows) {
    SCOPED_TRACE(row.id);
    for (const bool full : {true, false}) {
      const std::string line = run_row(row, 2, 7, full ? kFull : kSummary);
      ASSERT_TRUE(line.ends_with("}\n"));
      EXPECT_EQ(line.find('\n'), line.size() - 1);
      CompareOptions options = row.options;
      options.keep_segment_mld = full;
      options.band_figures = true;  // as sonivex-cli --json asks for them
      const Result<Comparison> outcome =
          row.unpaired ? Result<Comparison>(Status::reported_error(*row.unpaired).about(row.missing))
                       : compare_files(options);
      const Result<std::string> document = json_document(options, outcome, JsonLayout::kOneLine);
      ASSERT_TRUE(document.ok());
      EXPECT_TRUE(line.ends_with(", " + document->substr(1))) << line;
    }
  }
}

struct Expected {
  const char* id;
  Verdict verdict;
  const char* overall_mld;
  const char* threshold;
  std::optional<uint64_t> max_channel;
  int exit_status;
  bool has_plot;
  const char* message;  // start of the error message
  const char* text_start;
};

TEST(RowRecordTest, ReadsBackWhatTheOutputsShow) {
  SuiteRow accepted = row_of("acc", fixture("stereo_ref.wav"), fixture("stereo_cut.wav"));
  accepted.options.mld_max = 10.0f;
  SuiteRow nan_threshold = row_of("nan", fixture("tone_ref.wav"), fixture("tone_ref.wav"));
  nan_threshold.options.mld_max = std::numeric_limits<float>::quiet_NaN();
  const std::pair<SuiteRow, Expected> cases[] = {
      {row_of("differ", fixture("speech_ref.wav"), fixture("speech_cut.wav")),
       {"differ", Verdict::kDiffer, "5.344802", "", 0, 1, true, "", "wav files differ\n"}},
      {accepted, {"acc", Verdict::kAccepted, "5.344802", "10", 0, 0, true, "", "wav files differ\n"}},
      {row_of("same", fixture("tone_ref.wav"), fixture("tone_ref.wav")),
       {"same", Verdict::kBitExact, "0", "", std::nullopt, 0, false, "", ""}},
      {nan_threshold, {"nan", Verdict::kBitExact, "0", "NaN", std::nullopt, 0, false, "", ""}},
      {row_of("rate", fixture("tone_44k.wav"), fixture("tone_ref.wav")),
       {"rate", Verdict::kError, "", "", std::nullopt, 1, false, "", "Error: "}},
      {row_of("gone", fixture("none.wav"), fixture("tone_ref.wav")),
       {"gone", Verdict::kFatal, "", "", std::nullopt, 101, false, "cannot open wav file", "cannot"}},
  };
  for (const auto& [row, expected] : cases) {
    SCOPED_TRACE(row.id);
    const std::string line = run_row(row, 3, 9, kSummary);
    const Result<RowLine> read = read_row_line(line);
    ASSERT_TRUE(read.ok()) << read.status().message();
    const RowRecord& r = read->record;
    EXPECT_EQ(read->line, line);
    EXPECT_EQ(r.row, 3u);
    EXPECT_EQ(r.rows, 9u);
    EXPECT_EQ(r.id, expected.id);
    EXPECT_EQ(r.verdict, expected.verdict);
    EXPECT_EQ(r.overall_mld, expected.overall_mld);
    EXPECT_EQ(r.threshold, expected.threshold);
    EXPECT_EQ(r.max_channel, expected.max_channel);
    EXPECT_EQ(r.exit_status, expected.exit_status);
    EXPECT_EQ(r.has_plot, expected.has_plot);
    EXPECT_EQ(read->plot_svg.starts_with("<?xml"), expected.has_plot);
    EXPECT_TRUE(r.message.starts_with(expected.message)) << r.message;
    EXPECT_TRUE(r.text_report.starts_with(expected.text_start)) << r.text_report;
    EXPECT_GE(r.seconds, 0.0);
    EXPECT_EQ(r.run_id, "run-7");
    EXPECT_EQ(r.ref_path, row.options.ref_wav);
    EXPECT_EQ(r.cut_path, row.options.cut_wav);
  }
}

std::string file_digest(const std::string& path) {
  return sha256_hex(sonivex::testing::read_file(path));
}

// Each file's digest is of its bytes as sha256sum reads them, made while the
// comparison reads (whatever its passes and the chunks it skips); a file
// that could not be read to its end has none.
TEST(RowRecordTest, LineRecordsTheDigestOfEachInputFile) {
  struct Case {
    SuiteRow row;
    bool ref_known;
    bool cut_known;
  };
  const Case cases[] = {
      {row_of("differ", fixture("speech_ref.wav"), fixture("speech_cut.wav")), true, true},
      {row_of("same", fixture("tone_ref.wav"), fixture("tone_ref.wav")), true, true},
      {row_of("rate", fixture("tone_44k.wav"), fixture("tone_ref.wav")), true, true},
      {row_of("gone", fixture("tone_ref.wav"), fixture("none.wav")), true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row.id);
    const std::string line = run_row(c.row, 1, 1, kSummary);
    const std::string ref = c.ref_known ? "\"" + file_digest(c.row.options.ref_wav) + "\"" : "null";
    const std::string cut = c.cut_known ? "\"" + file_digest(c.row.options.cut_wav) + "\"" : "null";
    EXPECT_NE(line.find("\"inputs\": {\"ref\": {\"path\": \"" + c.row.options.ref_wav +
                        "\", \"sha256\": " + ref + "}, \"cut\": {\"path\": \"" +
                        c.row.options.cut_wav + "\", \"sha256\": " + cut + "}}"),
              std::string::npos)
        << line;
  }
}

// A trace the row names is an input too: its digest is of the text read.
TEST(RowRecordTest, LineRecordsTheDigestOfATrace) {
  SuiteRow row = row_of("traced", fixture("tone_ref.wav"), fixture("tone_ref.wav"));
  const std::string trace = std::string(SONIVEX_FIXTURES_DIR) + "/traces/tsm_trace.txt";
  row.options.tsm_trace = trace;
  const std::string line = run_row(row, 1, 1, kSummary);
  EXPECT_NE(line.find("\"tsm_trace\": {\"path\": \"" + trace + "\", \"sha256\": \"" +
                      file_digest(trace) + "\"}"),
            std::string::npos)
      << line;
}

// The plot drawn from a line's pixel columns and band view is the one
// sonivex-cli --plot draws from the whole comparison, to the byte: for a
// cut low-passed at 7 kHz by SoX and a stereo pair accepted by a threshold.
TEST(RowRecordTest, PlotDrawnFromTheLineIsTheProgramsPlot) {
  SuiteRow accepted = row_of("acc", fixture("stereo_ref.wav"), fixture("stereo_cut.wav"));
  accepted.options.mld_max = 10.0f;
  for (const SuiteRow& row :
       {row_of("differ", fixture("lowpass_ref.wav"), fixture("lowpass_7k_cut.wav")), accepted}) {
    SCOPED_TRACE(row.id);
    const Result<RowLine> read = read_row_line(run_row(row, 1, 1, kSummary));
    ASSERT_TRUE(read.ok()) << read.status().message();
    CompareOptions options = row.options;
    options.band_figures = true;  // as sonivex-cli --plot asks for them
    const Result<Comparison> comparison = compare_files(options);
    ASSERT_TRUE(comparison.ok());
    const std::string plot = render_comparison_plot(options, *comparison);
    EXPECT_NE(plot.find("<g class=\"band-map\">"), std::string::npos);
    EXPECT_EQ(read->plot_svg, plot);
  }
}

// A differing 10 s stereo pair: its line stays within 110 KB by default (the
// plot as pixel columns, and its band map as one character per band and
// column), and holds every segment's MLD only when asked.
TEST(RowRecordTest, LineOfATenSecondStereoPairStaysSmallUnlessTheListsAreAsked) {
  std::vector<int16_t> ref(2 * 480000);
  std::vector<int16_t> cut(ref.size());
  uint32_t noise = 1;
  for (size_t i = 0; i < ref.size(); ++i) {
    noise = noise * 1664525u + 1013904223u;
    const double t = static_cast<double>(i / 2) / 48000.0;
    ref[i] = static_cast<int16_t>(8000.0 * std::sin(2 * 3.14159265 * (i % 2 ? 440 : 660) * t) +
                                  static_cast<int16_t>(noise >> 20));
    cut[i] = static_cast<int16_t>(ref[i] + static_cast<int16_t>((noise >> 8) % 600) - 300);
  }
  sonivex::testing::TempDir dir;
  const SuiteRow row = row_of("ten seconds", dir.write("ref.wav", sonivex::testing::wav_pcm16(48000, 2, ref)),
                              dir.write("cut.wav", sonivex::testing::wav_pcm16(48000, 2, cut)));
  const std::string summary = run_row(row, 1, 1, kSummary);
  const std::string full = run_row(row, 1, 1, kFull);
  EXPECT_NE(summary.find("\"result\": \"differ\""), std::string::npos);
  EXPECT_LE(summary.size(), 110u * 1024) << summary.size();
  EXPECT_EQ(summary.find("\"segment_mld\": ["), std::string::npos);
  EXPECT_NE(full.find("\"segment_mld\": ["), std::string::npos);
  // Two lists of 5000 values.
  EXPECT_GT(full.size(), summary.size() + 2 * 5000 * 2) << full.size();
  // The excerpts add a second of each side, 16-bit samples in base64, and
  // nothing that grows with the pair's length.
  const std::string listened = run_row(row, 1, 1, kExcerpts);
  EXPECT_GT(listened.size(), summary.size() + 2 * 48000 * 2 * 4 / 3);
  EXPECT_LE(listened.size(), summary.size() + 2 * 48000 * 2 * 4 / 3 + 300) << listened.size();
}

// Only a failing pair that went through the loudness model keeps excerpts,
// and only when asked; what a line keeps is what sonivex-cli --excerpt
// writes for the pair, to the byte, with a time-scaled cut too.
TEST(RowRecordTest, FailingPairsKeepTheExcerptsSonivexCliWrites) {
  SuiteRow accepted = row_of("acc", fixture("stereo_ref.wav"), fixture("stereo_cut.wav"));
  accepted.options.mld_max = 10.0f;
  SuiteRow no_fail = row_of("no_fail", fixture("tone_ref.wav"), fixture("tone_clipped.wav"));
  no_fail.options.no_fail = true;
  SuiteRow scaled = row_of("scaled", fixture("tsm_ref.wav"), fixture("tsm_cut.wav"));
  scaled.options.tsm_trace = std::string(SONIVEX_FIXTURES_DIR) + "/traces/tsm_trace.txt";
  // Float files whose samples no 16-bit number holds (and a negative zero):
  // carried as 32-bit floats.
  std::vector<float> ref_floats(24000);
  std::vector<float> cut_floats(ref_floats.size());
  for (size_t i = 0; i < ref_floats.size(); ++i) {
    ref_floats[i] = 0.3f * static_cast<float>(std::sin(0.05 * static_cast<double>(i)));
    cut_floats[i] = ref_floats[i] * (i % 1000 < 500 ? 1.0f : 0.7f);
  }
  ref_floats[12000] = cut_floats[12000] = -0.0f;
  sonivex::testing::TempDir dir;
  const SuiteRow floats =
      row_of("floats", dir.write("ref.wav", sonivex::testing::wav_float32(48000, 1, ref_floats)),
             dir.write("cut.wav", sonivex::testing::wav_float32(48000, 1, cut_floats)));
  struct Case {
    SuiteRow row;
    const RowContext* context;
    const char* encoding;  // of the samples kept; null: none kept
  };
  const Case cases[] = {
      {row_of("differ", fixture("speech_ref.wav"), fixture("speech_cut.wav")), &kExcerpts,
       "s16le"},
      {row_of("stereo", fixture("stereo_ref.wav"), fixture("stereo_cut.wav")), &kExcerpts,
       "s16le"},
      {scaled, &kExcerpts, "s16le"},
      {floats, &kExcerpts, "f32le"},
      {row_of("not asked", fixture("speech_ref.wav"), fixture("speech_cut.wav")), &kSummary,
       nullptr},
      {accepted, &kExcerpts, nullptr},
      {no_fail, &kExcerpts, nullptr},
      {row_of("same", fixture("tone_ref.wav"), fixture("tone_ref.wav")), &kExcerpts, nullptr},
      {row_of("rate", fixture("tone_44k.wav"), fixture("tone_ref.wav")), &kExcerpts, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row.id);
    const std::string line = run_row(c.row, 1, 1, *c.context);
    const bool kept = c.encoding != nullptr;
    EXPECT_EQ(line.find("\"excerpts\": null") == std::string::npos, kept);
    if (kept) {
      EXPECT_NE(line.find("\"ref\": {\"range\": "), std::string::npos);
      EXPECT_NE(line.find(std::string("\"") + c.encoding + "\": \""), std::string::npos);
    }
    const Result<RowLine> read = read_row_line(line);
    ASSERT_TRUE(read.ok()) << read.status().message();
    ASSERT_EQ(read->record.excerpts.has_value(), kept);
    if (!kept) {
      EXPECT_EQ(read->ref_excerpt_wav, "");
      continue;
    }
    CompareOptions options = c.row.options;
    options.excerpts = true;
    const Result<Comparison> comparison = compare_files(options);
    ASSERT_TRUE(comparison.ok());
    ASSERT_TRUE(comparison->excerpts.has_value());
    const Excerpts& e = *comparison->excerpts;
    EXPECT_EQ(read->ref_excerpt_wav, excerpt_wav(e.ref, e.ref_sample_rate));
    EXPECT_EQ(read->cut_excerpt_wav, excerpt_wav(e.cut, e.cut_sample_rate));
    const ExcerptPlace& place = *read->record.excerpts;
    EXPECT_EQ(place.channel, e.channel);
    EXPECT_EQ(place.unscaled, e.unscaled);
    EXPECT_EQ(place.ref_range, e.ref_range);
    EXPECT_EQ(place.cut_range, e.cut_range);
    EXPECT_EQ(place.ref_sample_rate, 48000u);
    EXPECT_EQ(place.cut_sample_rate, 48000u);
  }
}

// An excerpts member is read as strictly as a plot member: every number in
// range, the samples exactly as many as the range says, the text canonical
// base64; anything else makes the line unreadable, never a guessed file.
TEST(RowRecordTest, ExcerptsNotOfTheSuitesFormAreRefused) {
  const std::string good = run_row(
      row_of("d", fixture("speech_ref.wav"), fixture("speech_cut.wav")), 1, 1, kExcerpts);
  ASSERT_TRUE(read_row_line(good).ok());
  const size_t member = good.find("\"excerpts\": {");
  ASSERT_NE(member, std::string::npos);
  // The reference's range, one sample longer than its samples.
  const size_t ref_range = good.find("\"ref\": {\"range\": [", member);
  const size_t ref_end = good.find(", ", ref_range);
  const size_t close = good.find(']', ref_end);
  const std::string range_text = good.substr(ref_range, close + 1 - ref_range);
  const std::string longer = good.substr(ref_range, ref_end + 2 - ref_range) +
                             std::to_string(std::stoull(good.substr(ref_end + 2, close)) + 1) + "]";
  struct Edit {
    std::string from;
    std::string to;
    const char* what;
  };
  const Edit edits[] = {
      {"\"excerpts\": {", "\"excerpts\": \"x\", \"excerpts_\": {", "the member"},
      {"\"channel\": ", "\"channel\": -", "channel"},
      {"\"channel\": ", "\"channel\": 7000", "channel"},
      {"\"unscaled\": [", "\"unscaled\": [99999999,", "unscaled"},
      {"\"range\": [", "\"range\": [1e3, ", "ref.range"},
      {range_text, longer, "ref.samples"},
      {"\"sample_rate\": 48000", "\"sample_rate\": 0", "ref.sample_rate"},
      {"\"sample_rate\": 48000", "\"sample_rate\": 4294967295", "ref.sample_rate"},
      {"\"sample_rate\": 48000", "\"sample_rate\": 48000.5", "ref.sample_rate"},
      {"\"s16le\": \"", "\"s16le\": \"A", "ref.samples"},
      {"\"s16le\": \"", "\"s16le\": \"AAAA", "ref.samples"},
      {"\"s16le\": \"", "\"s16le\": \"<a>", "ref.samples"},
      {"\"s16le\": \"", "\"s16le\": 1, \"x\": \"", "ref.samples"},
      {"\"s16le\": \"", "\"f32le\": \"AAAA\", \"s16le\": \"", "ref.samples"},
      {"\"s16le\": \"", "\"x\": \"", "ref.samples"},
      // Two bytes a sample read as four: half as many samples as the range.
      {"\"s16le\": \"", "\"f32le\": \"", "ref.samples"},
      {"\"cut\": {", "\"cut\": null, \"x\": {", "cut"},
  };
  // Excerpts of a row that does not fail, which the suite never writes.
  std::string not_failing = good;
  not_failing.replace(not_failing.find("\"result\": \"differ\""), 18, "\"result\": \"bit_exact\"");
  EXPECT_EQ(read_row_line(not_failing).status(),
            Status::reported_error("suite.excerpts: a row that is bit_exact has none"));
  for (const Edit& e : edits) {
    SCOPED_TRACE(e.to);
    std::string line = good;
    const size_t at = line.find(e.from, member);
    ASSERT_NE(at, std::string::npos);
    line.replace(at, e.from.size(), e.to);
    const Result<RowLine> read = read_row_line(line);
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.status().message(),
              "suite.excerpts: " + std::string(e.what) + " is not of excerpts the suite writes");
  }
}

// Numbers of a shard line are checked before use: a merge never sizes a
// table, formats a time or picks a channel by a number it has not checked.
TEST(RowRecordTest, NumbersOutOfRangeAreRefusedWithAMessage) {
  const auto line = [](const std::string& seconds, const std::string& row, const std::string& rows,
                       const std::string& exit_status = "1", const std::string& channel = "0") {
    return "{\"id\": \"a\", \"seconds\": " + seconds +
           ", \"suite\": {\"run_id\": \"r\", \"manifest_sha256\": \"m\", \"row\": " + row +
           ", \"rows\": " + rows + ", \"max_channel\": " + channel +
           "}, \"verdict\": {\"result\": \"differ\", \"exit_status\": " + exit_status + "}}";
  };
  struct Case {
    std::string line;
    std::string message;
  };
  const Case cases[] = {
      {line("1", "1", "-1"), "suite.rows -1 is not a whole number from 1 to 1000000000"},
      {line("1", "1", "1e11"), "suite.rows 1e11 is not a whole number from 1 to 1000000000"},
      {line("1", "1", "100000000000"),
       "suite.rows 100000000000 is not a whole number from 1 to 1000000000"},
      {line("1", "1", "2.0"), "suite.rows 2.0 is not a whole number from 1 to 1000000000"},
      {line("1", "1", "99999999999999999999999"),
       "suite.rows 99999999999999999999999 is not a whole number from 1 to 1000000000"},
      {line("1", "0", "3"), "suite.row 0 is not within 1..3"},
      {line("1", "4", "3"), "suite.row 4 is not within 1..3"},
      {line("1", "1e0", "3"), "suite.row 1e0 is not within 1..3"},
      {line("1e999", "1", "3"), "seconds 1e999 is not a number of seconds from 0 to 1e9"},
      {line("-5", "1", "3"), "seconds -5 is not a number of seconds from 0 to 1e9"},
      {line("-0", "1", "3"), "seconds -0 is not a number of seconds from 0 to 1e9"},
      {line("1e10", "1", "3"), "seconds 1e10 is not a number of seconds from 0 to 1e9"},
      {line("1", "1", "3", "256"), "verdict.exit_status 256 is not an exit status"},
      {line("1", "1", "3", "-1"), "verdict.exit_status -1 is not an exit status"},
      {line("1", "1", "3", "1", "70000"), "suite.max_channel 70000 is not a channel"},
      {line("1", "1", "3", "1", "-1"), "suite.max_channel -1 is not a channel"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(read_row_line(c.line).status(), Status::reported_error(c.message));
  }
  const Result<RowLine> fine = read_row_line(line("0.25", "3", "3", "101", "2"));
  ASSERT_TRUE(fine.ok()) << fine.status().message();
  EXPECT_EQ(fine->record.rows, 3u);
  EXPECT_EQ(fine->record.seconds, 0.25);
  EXPECT_EQ(fine->record.exit_status, 101);
  EXPECT_EQ(fine->record.max_channel, 2u);
}

TEST(RowRecordTest, RefusesLinesThatAreNotTheSuites) {
  const char* bad[] = {
      "",
      "{\"id\": \"a\"}",
      "{\"format_version\": 1, \"verdict\": {\"result\": \"differ\", \"exit_status\": 1}}",
      "{\"id\": \"a\", \"seconds\": 1, \"suite\": {\"row\": 0, \"rows\": 2}, "
      "\"verdict\": {\"result\": \"differ\", \"exit_status\": 1}}",
      "{\"id\": \"a\", \"seconds\": 1, \"suite\": {\"row\": 3, \"rows\": 2}, "
      "\"verdict\": {\"result\": \"differ\", \"exit_status\": 1}}",
      "{\"id\": \"a\", \"seconds\": 1, \"suite\": {\"row\": 1, \"rows\": 2}, "
      "\"verdict\": {\"result\": \"differ\", \"exit_status\": 1}",
  };
  for (const char* line : bad) {
    SCOPED_TRACE(line);
    EXPECT_FALSE(read_row_line(line).ok());
  }
  // A plot member not of the suite's own form is refused, never drawn.
  const std::string good = run_row(row_of("d", fixture("speech_ref.wav"), fixture("speech_cut.wav")),
                                   1, 1, kSummary);
  ASSERT_TRUE(read_row_line(good).ok());
  const size_t plot = good.find("\"plot\": {");
  ASSERT_NE(plot, std::string::npos);
  const std::pair<const char*, const char*> edits[] = {
      {"\"x_max\": ", "\"x_max\": -"},
      {"\"widths\": [", "\"widths\": [0,"},
      {"\"verdict\": \"differ\"", "\"verdict\": \"<script>\""},
      {"\"shade\": [", "\"shade\": [1"},
  };
  for (const auto& [from, to] : edits) {
    SCOPED_TRACE(to);
    std::string line = good;
    const size_t at = line.find(from, plot);
    ASSERT_NE(at, std::string::npos);
    line.replace(at, std::string_view(from).size(), to);
    const Result<RowLine> read = read_row_line(line);
    ASSERT_FALSE(read.ok());
    EXPECT_TRUE(read.status().message().starts_with("suite.plot: ")) << read.status().message();
  }
}

}  // namespace
}  // namespace sonivex::suite
