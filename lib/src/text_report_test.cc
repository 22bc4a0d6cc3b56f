/*
 * Checks render_text_report against exact expected strings. Table-driven cases cover each Lengths
 * alternative and each shape of ignored regions, followed by full channel blocks, the zero-total
 * guard and the inverted-range failure. plain_report builds the common base: plain lengths, frame
 * size 960 and one bit-exact channel, which individual tests overwrite as needed. The expected
 * timings imply that the default config's sample rate turns 48000 samples into 1.000s.
 */
#include "sonivex/text_report.h"

#include <gtest/gtest.h>

#include "lib/src/text_utils.h"

namespace sonivex {
namespace {

ChannelReport bit_exact_channel() {
  ChannelReport ch;
  ch.statistics.is_bit_exact = true;
  return ch;
}

// A channel that differs, with nothing else to tell yet.
ChannelReport differing_channel() {
  // The zero-only flags are set explicitly so the warning lines appear only in tests that turn
  // them on.
  ChannelReport ch;
  ch.statistics.is_bit_exact = false;
  ch.statistics.ref_zero_only = false;
  ch.statistics.cut_zero_only = false;
  return ch;
}

MldSummary mld_result(float max, float avg, float louder, float quieter, SampleRange ref,
                      SampleRange cut) {
  MldSummary m;
  m.max = max;
  m.avg = avg;
  m.louder_pct = louder;
  m.quieter_pct = quieter;
  m.max_range_ref = ref;
  m.max_range_cut = cut;
  return m;
}

// A frame size of 960 makes sample 1000 read as frame 1, sample 40 in the plain-length test.
Report plain_report(uint64_t ref_len, uint64_t cut_len) {
  Report r;
  r.lengths = PlainLengths{ref_len, cut_len};
  r.config.frame_size = 960;
  r.channels.push_back(bit_exact_channel());
  return r;
}

// The cut name has a directory and a space, to show that names are written as given.
const char* kHeader = "wav files differ\n  ref: a.wav\n  cut: dir/b c.wav\n";

TEST(TextReportTest, LengthLinesPerVariant) {
  struct Case {
    const char* name;
    Lengths lengths;
    const char* lines;
  };
  // In "cut mapped", the post-TSM length equals cut, so only the pre-TSM line shows. In "both
  // mapped", ref_post_tsm equals ref, so the first of the three lines is empty, leaving 1201 vs
  // 1200 and 960 vs 950.
  const Case cases[] = {
      {"plain equal", PlainLengths{100, 100}, ""},
      {"plain ref longer", PlainLengths{200, 100}, "ref is 100 samples longer than cut\n"},
      {"plain ref shorter", PlainLengths{100, 250}, "ref is 150 samples shorter than cut\n"},
      {"cut mapped", CutMappedLengths{.ref = 1000, .cut = 1200, .cut_pre_tsm = 990, .cut_post_tsm = 1200},
       "tsm trace is 10 samples shorter than ref wav\n"},
      {"both mapped",
       BothMappedLengths{.ref = 1000, .cut = 1200, .ref_pre_tsm = 960, .ref_post_tsm = 1000,
                         .cut_pre_tsm = 950, .cut_post_tsm = 1201},
       "cut tsm trace is 1 samples longer than cut wav\nref tsm trace is 10 samples longer than cut tsm trace\n"},
  };
  for (const Case& c : cases) {
    // Starts from plain lengths and swaps in the case's variant, so the header and channel line
    // stay the same.
    Report r = plain_report(0, 0);
    r.lengths = c.lengths;
    EXPECT_EQ(render_text_report(r, "a.wav", "dir/b c.wav").value(),
              std::string(kHeader) + c.lines + "channel 0 is bit-exact.\n")
        << c.name;
  }
}

TEST(TextReportTest, IgnoredRegionLines) {
  struct Case {
    const char* name;
    std::vector<SampleRange> ref, cut;
    const char* block;
  };
  // With 96000-sample sides, 48000 samples give 50.00%, and 960 samples give 1.00%. The third case
  // shows that one range not ending at the duration keeps the count form.
  const Case cases[] = {
      {"last range of cut", {}, {{48000, 96000}},
       "ignored regions:\n  ref: --\n  cut: last 48000 samples = 1.000s = 50.00% of duration\n"},
      {"two ranges", {{0, 480}, {1000, 1480}}, {},
       "ignored regions:\n  ref: 2 ranges, total of 960 samples = 0.020s = 1.00% of duration\n  cut: --\n"},
      {"one range not at the end", {{100, 580}}, {},
       "ignored regions:\n  ref: 1 ranges, total of 480 samples = 0.010s = 0.50% of duration\n  cut: --\n"},
  };
  for (const Case& c : cases) {
    Report r = plain_report(96000, 96000);
    r.ignored_ref = c.ref;
    r.ignored_cut = c.cut;
    EXPECT_EQ(render_text_report(r, "a.wav", "dir/b c.wav").value(),
              std::string(kHeader) + c.block + "channel 0 is bit-exact.\n")
        << c.name;
  }
}

// Expected values: 12/300 gives 4.0%, 1000 samples give 0.021s, and clippings only in cut still
// print "0 in ref". Equal max ranges give one location line at 960 samples, which is 0.020s.
TEST(TextReportTest, ChannelBlockWithEveryLine) {
  Report r = plain_report(96000, 96000);
  ChannelReport ch = differing_channel();
  ch.statistics.non_be_frames = NonBeFrames{12, 300};
  ch.statistics.first_diff = 1000;
  ch.statistics.clippings_cut = 3;
  ch.statistics.distortions_against_ref = DistortionsAgainstRef{};
  ch.statistics.distortions_against_ref->clippings_additional = 3;
  ch.mld = mld_result(1.5f, 0.2f, 3.0f, 1.0f, {960, 1056}, {960, 1056});
  r.channels = {ch};
  EXPECT_EQ(render_text_report(r, "a.wav", "dir/b c.wav").value(),
            std::string(kHeader) +
                "channel 0 is different:\n"
                "  non BE frames: 12 (4.0%)\n"
                "  first diff at 0.021s = sample 1000 = frame 1, sample 40\n"
                "  distortions:\n"
                "    clippings: 0 in ref, 3 in cut (3 additional and 0 missing wrt ref)\n"
                "  MLD max: 1.5, avg: 0.2, louder: 3.0%, quieter: 1.0%\n"
                "  MLD max at 0.020s = samples [960 - 1056]\n");
}

// Cut-mapped lengths suppress the frame position despite the frame size of 960. The max ranges
// differ, so there are two location lines, with the cut one starting at 96 samples (0.002s).
TEST(TextReportTest, MappedChannelBlock) {
  Report r = plain_report(0, 0);
  r.lengths = CutMappedLengths{.ref = 96000, .cut = 96000, .cut_pre_tsm = 96000, .cut_post_tsm = 96000};
  ChannelReport ch = differing_channel();
  ch.statistics.ref_zero_only = true;
  ch.statistics.cut_zero_only = true;
  ch.statistics.first_diff = 48000;
  ch.statistics.wrap_arounds_ref = 2;
  ch.mld = mld_result(0.25f, 0.0f, 0.0f, 0.0f, {0, 96}, {96, 288});
  r.channels = {bit_exact_channel(), ch};
  EXPECT_EQ(render_text_report(r, "a.wav", "dir/b c.wav").value(),
            std::string(kHeader) +
                "channel 0 is bit-exact.\n"
                "channel 1 is different:\n"
                "  ref contains only zero samples!\n"
                "  cut contains only zero samples!\n"
                "  first diff at 1.000s = sample 48000\n"
                "  distortions:\n"
                "    wrap-arounds: 2 in ref, 0 in cut\n"
                "  MLD max: 0.2, avg: 0.0, louder: 0.0%, quieter: 0.0%\n"
                "  MLD max at ref 0.000s = samples [0 - 96]\n"
                "  MLD max at cut 0.002s = samples [96 - 288]\n");
}

// A present but all-zero distortions_against_ref adds no distortions block, because no count is
// nonzero.
TEST(TextReportTest, ZeroTotalFramesPrintsZeroPercent) {
  Report r = plain_report(0, 0);
  ChannelReport ch = differing_channel();
  ch.statistics.non_be_frames = NonBeFrames{0, 0};
  ch.statistics.distortions_against_ref = DistortionsAgainstRef{};
  r.channels = {ch};
  EXPECT_EQ(render_text_report(r, "a.wav", "dir/b c.wav").value(),
            std::string(kHeader) + "channel 0 is different:\n  non BE frames: 0 (0.0%)\n");
}

TEST(TextReportTest, LengthLineAndIndent) {
  EXPECT_EQ(length_line(5, "A", 5, "B"), "");
  EXPECT_EQ(indent(4), "    ");
}

// A report that contradicts itself is an invariant failure, never the end of
// the process: a suite row renders its report in the suite's process.
TEST(TextReportTest, InvertedIgnoredRegionIsAnInvariantFailure) {
  // The inverted range is on the cut side, so the check must reach the second vector.
  Report r = plain_report(10, 10);
  r.channels = {bit_exact_channel()};
  r.ignored_cut = {SampleRange{5, 3}};
  const Result<std::string> text = render_text_report(r, "a.wav", "b.wav");
  ASSERT_FALSE(text.ok());
  EXPECT_EQ(text.status(), Status::invariant("assertion failed: range.start <= range.end"));
}

}  // namespace
}  // namespace sonivex
