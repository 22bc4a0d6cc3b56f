// The per-segment MLD table end to end. Long tables are compared with the
// golden files in tests/fixtures/e2e/golden; besides, a few rows are checked
// against the mapping arithmetic, and tables that follow from one another
// (an unscaled mapping, a reference trace that scales nothing) are derived
// from the golden ones.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "e2e/e2e_files.h"
#include "support/run_program.h"

namespace sonivex::testing {
namespace {

const std::string kHeader = "unscaled_region_start_ms;unscaled_region_end_ms";
const std::string kRefColumns = ";scaled_region_ref_start_ms;scaled_region_ref_end_ms";
const std::string kCutColumns = ";scaled_region_cut_start_ms;scaled_region_cut_end_ms";

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> fields_of(const std::string& line) {
  std::vector<std::string> fields;
  std::istringstream in(line);
  for (std::string field; std::getline(in, field, ';');) fields.push_back(field);
  return fields;
}

std::string join(const std::vector<std::string>& fields) {
  std::string line;
  for (const std::string& field : fields) line += (line.empty() ? "" : ";") + field;
  return line;
}

// The unscaled region of row k, also the scaled region of an unscaled side.
std::string unscaled_region(size_t k) {
  return std::to_string(2 * k) + ";" + std::to_string(2 * k + 2);
}

// Row k ("2k;2k+2;...") of a table; row 0 is the first after the header.
std::string row(const std::string& table, size_t k) { return lines_of(table).at(k + 1); }

// Speech left (Opus round trip), identical tone right: 28800 samples, 300
// segments of 96 samples.
TEST(PerSegmentTableTest, StereoPairWithoutTraces) {
  const ProgramOutput r =
      run_cli({e2e_wav("stereo_ref.wav"), e2e_wav("stereo_cut.wav"), "--per-segment"});
  expect_output(r, {golden("stereo_pair.txt"), "", 1});
  const std::vector<std::string> lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 301u);
  EXPECT_EQ(lines[0], kHeader + ";mld_channel_0;mld_channel_1");
  // The text report puts the maximum at samples [4896 - 4992]: segment 51.
  EXPECT_EQ(lines[52], "102;104;5.344802;0");
  for (size_t k = 0; k < 300; ++k) {
    const std::vector<std::string> fields = fields_of(lines[k + 1]);
    ASSERT_EQ(fields.size(), 4u) << lines[k + 1];
    EXPECT_EQ(fields[0] + ";" + fields[1], unscaled_region(k));
    EXPECT_EQ(fields[3], "0") << "the right channels are identical";
  }
}

// A cut JBM trace alone adds the cut's scaled columns. Rows checked against
// the mapping: segment 0 starts after the frame played before the first
// packet (960 samples = 20 ms); segment 38 lies in the unscaled frame
// (2880,3840,4080,5040): samples 3648-3743 → 4848-4943 → 101 to 103 ms;
// segment 51, 4896-4991 in the compressed frame (4800,5760,6000,6720), maps
// to [6000, 6192) → 125 to 129 ms; segment 58, 5568-5663, to [6528, 6720) →
// 136 to 140 ms. The cut copies the unscaled frames sample by sample, so
// segments 0-19, before the stretched frame, have MLD 0.
TEST(PerSegmentTableTest, CutJbmTrace) {
  const ProgramOutput r =
      run_cli({e2e_wav("jbm_ref.wav"), e2e_wav("jbm_cut.wav"), "--cut-jbm-trace",
               trace_file("cut_jbm_trace.txt"), "-s"});
  expect_output(r, {golden("jbm_cut_trace.txt"), "", 1});
  EXPECT_EQ(lines_of(r.out).at(0), kHeader + ";mld_channel_0" + kCutColumns);
  EXPECT_EQ(row(r.out, 0), "0;2;0;20;22");
  EXPECT_EQ(row(r.out, 19), "38;40;0;58;60");
  EXPECT_EQ(row(r.out, 38), "76;78;0.70411783;101;103");
  EXPECT_EQ(row(r.out, 51), "102;104;11.746741;125;129");
  EXPECT_EQ(row(r.out, 58), "116;118;18.10979;136;140");
  // The largest value is the report's "MLD max: 19.3" at ref samples
  // [5472 - 5568], segment 57, in the compressed frame.
  EXPECT_EQ(row(r.out, 57), "114;116;19.273657;134;140");
}

// Both sides mapped, reference first. The reference trace scales nothing:
// the table is the cut-only table with the reference columns repeating the
// unscaled region.
TEST(PerSegmentTableTest, JbmTracesOnBothSides) {
  const ProgramOutput r = run_cli({e2e_wav("jbm_ref.wav"), e2e_wav("jbm_cut.wav"),
                                   "--ref-jbm-trace", trace_file("ref_jbm_trace.txt"),
                                   "--cut-jbm-trace", trace_file("cut_jbm_trace.txt"), "-s"});
  const std::vector<std::string> cut_only = lines_of(golden("jbm_cut_trace.txt"));
  std::string expected = kHeader + ";mld_channel_0" + kRefColumns + kCutColumns + "\n";
  for (size_t k = 0; k + 1 < cut_only.size(); ++k) {
    std::vector<std::string> fields = fields_of(cut_only[k + 1]);
    fields.insert(fields.begin() + 3, unscaled_region(k));
    expected += join(fields) + "\n";
  }
  expect_output(r, {expected, "", 1});
}

// A TSM trace (cut side only) with --ignore-scaled: skipped segments print
// <ignored>. Rows checked against the mapping: segment 20, samples
// 1920-2015 in the frame stretched by 240, maps to [1920, 2256) → 40 to
// 47 ms; segment 29 ends at the stretched frame's end, 3120 → 65 ms; segment
// 30 starts in the next frame but its loudness frames reach back into the
// stretched one, so it is skipped; segment 41, 3936-4031 in the frame
// compressed by 240, maps to [4080, 4272) → 85 to 89 ms; segment 50 starts
// after the compressed frame and is evaluated again. The cut copies the
// unscaled frames sample by sample: segments 0-9 have MLD 0; the values rise
// towards the stretched frame, whose samples the loudness frames of the
// segments before it already see, and fall off slowly after each scaled
// frame, since the loudness model remembers the differing signal.
TEST(PerSegmentTableTest, TsmTraceIgnoringScaledRegions) {
  const ProgramOutput r = run_cli({e2e_wav("tsm_ref.wav"), e2e_wav("tsm_cut.wav"),
                                   "--tsm-trace", trace_file("tsm_trace.txt"), "-s",
                                   "--ignore-scaled", "--no-fail"});
  expect_output(r, {golden("tsm_trace_ignore_scaled.txt"), "", 0});
  EXPECT_EQ(lines_of(r.out).at(0), kHeader + ";mld_channel_0" + kCutColumns);
  EXPECT_EQ(row(r.out, 9), "18;20;0;18;20");
  EXPECT_EQ(row(r.out, 19), "38;40;1.7136819;38;40");
  EXPECT_EQ(row(r.out, 20), "40;42;<ignored>;40;47");
  EXPECT_EQ(row(r.out, 29), "58;60;<ignored>;58;65");
  EXPECT_EQ(row(r.out, 30), "60;62;<ignored>;65;67");
  EXPECT_EQ(row(r.out, 31), "62;64;13.254948;67;69");
  EXPECT_EQ(row(r.out, 41), "82;84;<ignored>;85;89");
  EXPECT_EQ(row(r.out, 49), "98;100;<ignored>;98;100");
  EXPECT_EQ(row(r.out, 50), "100;102;7.6586795;100;102");
}

// A TSM trace of 960;960 rows maps every segment onto itself: the values
// are those of the same speech without a trace (the left channel of the
// stereo golden table), and the scaled columns repeat 2k and 2k+2.
TEST(PerSegmentTableTest, MappingThatScalesNothing) {
  const ProgramOutput r =
      run_cli({e2e_wav("speech_ref.wav"), e2e_wav("speech_cut.wav"), "--tsm-trace",
               trace_file("unscaled_tsm_trace.txt"), "-s"});
  const std::vector<std::string> stereo = lines_of(golden("stereo_pair.txt"));
  std::string expected = kHeader + ";mld_channel_0" + kCutColumns + "\n";
  for (size_t k = 0; k + 1 < stereo.size(); ++k) {
    const std::vector<std::string> fields = fields_of(stereo[k + 1]);
    expected += join({fields[0], fields[1], fields[2], unscaled_region(k)}) + "\n";
  }
  expect_output(r, {expected, "", 1});
}

// Bit-exact files still get their table, all zeros, and exit 0.
TEST(PerSegmentTableTest, BitExactFiles) {
  // 12000 samples: 125 segments.
  std::string plain = kHeader + ";mld_channel_0\n";
  for (size_t k = 0; k < 125; ++k) plain += unscaled_region(k) + ";0\n";
  const std::string tone = e2e_wav("tone_ref.wav");
  expect_output(run_cli({tone, tone, "-s"}), {plain, "", 0});

  // Identical files through a mapping that scales nothing are bit-exact too.
  std::string mapped = kHeader + ";mld_channel_0" + kCutColumns + "\n";
  for (size_t k = 0; k < 300; ++k) {
    mapped += unscaled_region(k) + ";0;" + unscaled_region(k) + "\n";
  }
  const std::string speech = e2e_wav("speech_ref.wav");
  expect_output(
      run_cli({speech, speech, "--tsm-trace", trace_file("unscaled_tsm_trace.txt"), "-s"}),
      {mapped, "", 0});
}

// The table replaces the report; the verdict stays the same.
TEST(PerSegmentTableTest, ExitStatusOfFilesThatDiffer) {
  const std::string ref = e2e_wav("stereo_ref.wav");
  const std::string cut = e2e_wav("stereo_cut.wav");
  const std::string table = golden("stereo_pair.txt");
  expect_output(run_cli({ref, cut, "-s", "--no-fail"}), {table, "", 0});
  expect_output(run_cli({ref, cut, "-s", "--mld-max", "5.344802"}), {table, "", 0});
  expect_output(run_cli({ref, cut, "-s", "--mld-max", "5.3448"}), {table, "", 1});
}

}  // namespace
}  // namespace sonivex::testing
