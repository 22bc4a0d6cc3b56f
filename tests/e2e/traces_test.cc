// Comparisons through JBM and TSM traces end to end: reports with mapped
// lengths and ignored regions, the error pattern file, and the errors of
// traces that do not fit their WAV files.
//
// Mappings of the fixture traces (tests/fixtures/traces), in samples at
// 48 kHz (in_begin, in_end, out_begin, out_end):
//  cut_jbm_trace.txt: (0,0,0,960) (0,960,960,1920) (960,1920,1920,2880)
//    (1920,2880,2880,4080) stretched, (2880,3840,4080,5040) (3840,4800,5040,6000)
//    (4800,5760,6000,6720) compressed, (5760,6720,6720,7680) ... and the tail
//    (8640,10560,9600,11520); len_pre_tsm 10560, len_post_tsm 11520.
//  ref_jbm_trace.txt: 11 unscaled frames of 960 samples, 10560 samples.
//  tsm_trace.txt: (0,960,0,960) (960,1920,960,1920) (1920,2880,1920,3120)
//    stretched, (2880,3840,3120,4080) (3840,4800,4080,4800) compressed,
//    (4800,5760,4800,5760) (5760,5760,5760,6240); 5760 before, 6240 after.
// The ignored regions below were recomputed from these mappings by hand
// (segments skipped with --ignore-scaled, loudness frames no evaluated
// segment covers, tails after the last evaluated segment).
//
// jbm_cut.wav and tsm_cut.wav follow these mappings frame by frame
// (time_scale_by_trace.py): unscaled frames are copies of the reference,
// scaled frames repeat or drop samples evenly, frames without input are
// silent. The first difference compares positions one to one, so the cut
// JBM trace's silent first frame shifts the whole cut by 960 samples.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/e2e_files.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace sonivex::testing {
namespace {

const std::string kJbmRef = e2e_wav("jbm_ref.wav");
const std::string kJbmCut = e2e_wav("jbm_cut.wav");
const std::string kCutTrace = trace_file("cut_jbm_trace.txt");
const std::string kRefTrace = trace_file("ref_jbm_trace.txt");
const std::string kTsmRef = e2e_wav("tsm_ref.wav");
const std::string kTsmCut = e2e_wav("tsm_cut.wav");
const std::string kTsmTrace = trace_file("tsm_trace.txt");

std::string header(const std::string& ref, const std::string& cut) {
  return "wav files differ\n  ref: " + ref + "\n  cut: " + cut + "\n";
}

// With a mapping the first-difference line ends after the sample index, and
// there are no non-bit-exact frame counts. Sample 5 is the reference's first
// non-zero sample, against the cut's silent first frame. The 20 segments
// before the stretched frame have MLD 0 (86 louder + 4 quieter of 110); the
// largest value lies in the compressed frame (4800,5760,6000,6720).
const std::string kJbmChannel =
    "channel 0 is different:\n"
    "  first diff at 0.000s = sample 5\n"
    "  MLD max: 19.3, avg: 3.4, louder: 78.2%, quieter: 3.6%\n"
    "  MLD max at ref 0.114s = samples [5472 - 5568]\n"
    "  MLD max at cut 0.134s = samples [6432 - 6720]\n";

// The trace's lengths equal the WAV lengths (10560 before, 11520 after
// scaling): no length line.
TEST(TracesTest, CutJbmTraceAlone) {
  expect_output(run_cli({kJbmRef, kJbmCut, "--cut-jbm-trace", kCutTrace}),
                {header(kJbmRef, kJbmCut) + kJbmChannel, "", 1});
}

// A reference 480 samples shorter than the trace's unscaled length: the
// length line compares the trace with the reference, and the segments end at
// sample 10080, whose image in the tail frame ends at 11040 (a whole loudness
// frame), so the cut's last 480 of 11520 samples (4.17%) are ignored. The
// five segments fewer were all louder: 81 louder + 4 quieter of 105.
TEST(TracesTest, CutJbmTraceWithShorterReference) {
  const std::string short_ref = e2e_wav("jbm_ref_short.wav");
  expect_output(run_cli({short_ref, kJbmCut, "--cut-jbm-trace", kCutTrace}),
                {header(short_ref, kJbmCut) +
                     "tsm trace is 480 samples longer than ref wav\n"
                     "ignored regions:\n"
                     "  ref: --\n"
                     "  cut: last 480 samples = 0.010s = 4.17% of duration\n"
                     "channel 0 is different:\n"
                     "  first diff at 0.000s = sample 5\n"
                     "  MLD max: 19.3, avg: 3.6, louder: 77.1%, quieter: 3.8%\n"
                     "  MLD max at ref 0.114s = samples [5472 - 5568]\n"
                     "  MLD max at cut 0.134s = samples [6432 - 6720]\n",
                 "", 1});
}

// The last segment [5664, 5760) maps to the end of the sixth frame; the frame
// that produced 480 samples without input is never evaluated (480 of 6240 =
// 7.69%). The cut equals the reference up to the stretched frame
// (1920,2880,1920,3120), whose output sample j is input sample
// 1920 + j × 960 / 1200: sample 1921 repeats sample 1920, the first
// difference.
TEST(TracesTest, TsmTrace) {
  expect_output(run_cli({kTsmRef, kTsmCut, "--tsm-trace", kTsmTrace}),
                {header(kTsmRef, kTsmCut) +
                     "ignored regions:\n"
                     "  ref: --\n"
                     "  cut: last 480 samples = 0.010s = 7.69% of duration\n"
                     "channel 0 is different:\n"
                     "  first diff at 0.040s = sample 1921\n"
                     "  MLD max: 16.2, avg: 6.4, louder: 78.3%, quieter: 3.3%\n"
                     "  MLD max at ref 0.054s = samples [2592 - 2688]\n"
                     "  MLD max at cut 0.054s = samples [2592 - 2976]\n",
                 "", 1});
}

// Segments 20-30 and 39-49 touch a scaled frame and are skipped: the
// reference loses 22 loudness frames (2112 of 5760 samples), the cut the
// frames 20-32 and 42-49 around the scaled stretches plus its tail frames
// 60-64 (26 frames, 2496 of 6240 samples). The first compared position after
// the cut's first ignored region, 3168, differs: from there the cut lags the
// reference by the 240 samples of the stretch. The 22 skipped segments were
// all louder (25 louder + 2 quieter of 38 remain); the largest value is in
// segment 31, just after the skipped ones, where the loudness model still
// remembers the stretched signal.
TEST(TracesTest, TsmTraceIgnoringScaledRegions) {
  expect_output(run_cli({kTsmRef, kTsmCut, "--tsm-trace", kTsmTrace, "--ignore-scaled"}),
                {header(kTsmRef, kTsmCut) +
                     "ignored regions:\n"
                     "  ref: 2 ranges, total of 2112 samples = 0.044s = 36.67% of duration\n"
                     "  cut: 3 ranges, total of 2496 samples = 0.052s = 40.00% of duration\n"
                     "channel 0 is different:\n"
                     "  first diff at 0.066s = sample 3168\n"
                     "  MLD max: 13.3, avg: 3.5, louder: 65.8%, quieter: 5.3%\n"
                     "  MLD max at ref 0.062s = samples [2976 - 3072]\n"
                     "  MLD max at cut 0.066s = samples [3168 - 3360]\n",
                 "", 1});
}

// The reference trace scales nothing, so with both traces the comparison is
// the same as with the cut trace alone.
TEST(TracesTest, BothJbmTraces) {
  expect_output(
      run_cli({kJbmRef, kJbmCut, "--ref-jbm-trace", kRefTrace, "--cut-jbm-trace", kCutTrace}),
      {header(kJbmRef, kJbmCut) + kJbmChannel, "", 1});
}

// With 30 ms frames (1440 samples) each frame followed by a lost packet, and
// each trailing entry, consumes 1440 samples: the reference trace then covers
// 9600 + 1440 = 11040 samples before scaling, the cut trace 9120 + 2 × 1440 =
// 12000.
TEST(TracesTest, BothJbmTracesWithUnequalUnscaledLengths) {
  expect_output(run_cli({kJbmRef, kJbmCut, "--ref-jbm-trace", kRefTrace, "--cut-jbm-trace",
                         kCutTrace, "-f", "30"}),
                {header(kJbmRef, kJbmCut) +
                     "ref tsm trace is 960 samples shorter than cut tsm trace\n"
                     "channel 0 is different:\n"
                     "  first diff at 0.000s = sample 5\n"
                     "  MLD max: 19.3, avg: 5.6, louder: 67.8%, quieter: 14.8%\n"
                     "  MLD max at ref 0.114s = samples [5472 - 5568]\n"
                     "  MLD max at cut 0.134s = samples [6432 - 6720]\n",
                 "", 1});
}

// Segments 20-30 and 49-59 overlap the stretched and the compressed frame of
// the cut trace. Ignored: reference [1920, 2976) and [4704, 5760) (2112 of
// 10560 samples); cut [0, 960) (the frame played before the first packet),
// [2880, 4128) and [5952, 6720) (2976 of 11520 samples). The first difference
// lies just after the cut's first ignored region: there the cut is the
// reference delayed by 960 samples, and both begin in near silence
// (samples 960 and 961 are equal). The 22 skipped segments leave 88: 66
// louder, 2 quieter, and 20 with MLD 0 before the stretched frame; the
// largest value is in segment 60, the first after the compressed frame.
TEST(TracesTest, JbmTracesIgnoringScaledRegions) {
  const std::string ignored =
      "ignored regions:\n"
      "  ref: 2 ranges, total of 2112 samples = 0.044s = 20.00% of duration\n"
      "  cut: 3 ranges, total of 2976 samples = 0.062s = 25.83% of duration\n"
      "channel 0 is different:\n"
      "  first diff at 0.020s = sample 962\n"
      "  MLD max: 15.2, avg: 1.8, louder: 75.0%, quieter: 2.3%\n"
      "  MLD max at ref 0.120s = samples [5760 - 5856]\n"
      "  MLD max at cut 0.140s = samples [6720 - 6816]\n";
  expect_output(run_cli({kJbmRef, kJbmCut, "--cut-jbm-trace", kCutTrace, "--ignore-scaled"}),
                {header(kJbmRef, kJbmCut) + ignored, "", 1});
  expect_output(run_cli({kJbmRef, kJbmCut, "--ref-jbm-trace", kRefTrace, "--cut-jbm-trace",
                         kCutTrace, "--ignore-scaled"}),
                {header(kJbmRef, kJbmCut) + ignored, "", 1});
}

// Identical files are bit-exact with identical mappings, or with a mapping
// that scales nothing.
TEST(TracesTest, BitExactThroughTraces) {
  expect_output(
      run_cli({kJbmRef, kJbmRef, "--ref-jbm-trace", kRefTrace, "--cut-jbm-trace", kRefTrace,
               "--print-ctest-measurement"}),
      {"<CTestMeasurement type=\"numeric/double\" name=\"MLD\">0.0</CTestMeasurement>\n", "", 0});
  expect_output(run_cli({kJbmRef, kJbmRef, "--cut-jbm-trace", kRefTrace}), {"", "", 0});
  const std::string speech = e2e_wav("speech_ref.wav");
  expect_output(run_cli({speech, speech, "--tsm-trace", trace_file("unscaled_tsm_trace.txt")}),
                {"", "", 0});
}

// G.192 words of the cut trace: packets 0-60 good, 80 lost (the gap to 100),
// 100-160 good, then one bad frame for each of the two trailing entries
// without a packet.
const std::string kCutTraceErrorPattern(
    "\x21\x6B\x21\x6B\x21\x6B\x21\x6B\x20\x6B"
    "\x21\x6B\x21\x6B\x21\x6B\x21\x6B\x20\x6B\x20\x6B",
    22);

TEST(TracesTest, ErrorPatternFileWithTheReport) {
  TempDir dir;
  const std::string epf = (dir.path() / "cut.epf").string();
  expect_output(run_cli({kJbmRef, kJbmCut, "--cut-jbm-trace", kCutTrace, "--cut-jbm-trace-epf",
                         epf}),
                {header(kJbmRef, kJbmCut) + kJbmChannel, "", 1});
  EXPECT_EQ(read_file(epf), kCutTraceErrorPattern);
}

// The error pattern file is written before the cut trace is checked against
// its WAV: tsm_cut.wav has 6240 samples, fewer than the 9600 the trace has
// played before its two trailing entries. The expected length counts both
// trailing frames: 9600 + 2 × 960 samples.
TEST(TracesTest, ErrorPatternFileWrittenWhenTheCutTraceDoesNotFit) {
  TempDir dir;
  const std::string epf = dir.write("cut.epf", "old contents, longer than the new ones");
  expect_output(run_cli({kJbmRef, kTsmCut, "--cut-jbm-trace", kCutTrace, "--cut-jbm-trace-epf",
                         epf, "--no-fail"}),
                {"Error: cut trace - JBM trace has invalid length. Expected: 240ms, actual: 130ms\n",
                 "", 1});
  EXPECT_EQ(read_file(epf), kCutTraceErrorPattern);
}

// The reference trace is converted first; when it does not fit, the cut
// trace is never opened (its path does not exist). tone_ref.wav has 12000
// samples, the trace expects 10560 (220 ms).
TEST(TracesTest, ReferenceTraceThatDoesNotFitStopsBeforeTheCutTrace) {
  TempDir dir;
  const std::string missing = (dir.path() / "missing_cut_trace.txt").string();
  expect_output(
      run_cli({e2e_wav("tone_ref.wav"), kJbmCut, "--ref-jbm-trace", kRefTrace, "--cut-jbm-trace",
               missing}),
      {"Error: ref trace - JBM trace has invalid length. Expected: 220ms, actual: 250ms\n", "", 1});
}

// Traces that fit themselves but not the comparison.
TEST(TracesTest, LengthsThatDoNotFitTheComparison) {
  // The TSM trace plays 6240 samples, tsm_ref.wav has 5760.
  expect_output(run_cli({kTsmRef, kTsmRef, "--tsm-trace", kTsmTrace}),
                {"Error: cut trace is 10ms (480 samples) longer than cut wav\n", "", 1});
  // The trace's unscaled 5760 samples against a 12000-sample reference.
  expect_output(run_cli({e2e_wav("tone_ref.wav"), kTsmCut, "--tsm-trace", kTsmTrace}),
                {"Error: ref wav is 130ms (6240 samples) longer than cut wav\n", "", 1});
}

TEST(TracesTest, MalformedTracesAreFatal) {
  TempDir dir;
  // Comment lines count for the line number.
  const std::string jbm = dir.write("jbm.txt",
                                    "# rtpSeqNo;rtpTs;rcvTime;playTime;active;partialCopy\n"
                                    "0;0;0;20;1;0\n"
                                    "1;20;15;20;1;0\n");
  const std::string missing = (dir.path() / "missing.txt").string();
  const std::string tsm_empty_output = dir.write("tsm.txt", "960;960\n960;0\n");
  const std::string tsm_blank = dir.write("tsm_blank.txt", "960; 960\n");
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const std::vector<Case> cases = {
      {{kJbmRef, kJbmCut, "--cut-jbm-trace", jbm},
       "Error in JBM trace file at line 3: playTime not strictly increasing\n"},
      {{kJbmRef, kJbmCut, "--ref-jbm-trace", jbm, "--cut-jbm-trace", kCutTrace},
       "Error in JBM trace file at line 3: playTime not strictly increasing\n"},
      {{kJbmRef, kJbmCut, "--cut-jbm-trace", missing},
       "failed to read JBM trace file: No such file or directory\n"},
      {{kTsmRef, kTsmCut, "--tsm-trace", missing},
       "failed to read time scaling trace file: No such file or directory\n"},
      {{kTsmRef, kTsmCut, "--tsm-trace", tsm_empty_output},
       "assertion failed: frame.out_begin < frame.out_end\n"},
      {{kTsmRef, kTsmCut, "--tsm-trace", tsm_blank},
       "Error in time scaling trace file at line 1: cannot parse integer cell \" 960\": "
       "InvalidDigit\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(command_line(c.args));
    expect_output(run_cli(c.args), {"", c.err, 101});
  }
}

}  // namespace
}  // namespace sonivex::testing
