/*
 * Pins the exact texts of the usage module: the version line, the whole help screen and the frame
 * around a usage error. Each test compares the full string, so any change to an argument's name,
 * value name, help text or default, or to the layout rules, must be made here as well.
 */
#include "cli/src/usage.h"

#include <gtest/gtest.h>

#include <string>

namespace sonivex {
namespace {

// The version line is also the first line of the help screen, as the next test shows.
TEST(UsageTest, VersionLine) { EXPECT_EQ(version_text(), "sonivex-cli 0.4.0+ivas\n"); }

// The layout is chosen per section. In FLAGS every entry fits 100 columns: the longest usage, "
// --print-ctest-measurement", is 29 characters, and the longest help is 49, so 4 + 29 + 4 + 49 =
// 86. Each help text is therefore padded to one column. In OPTIONS the --excerpt help alone
// exceeds 100 columns, which moves every help text in that section onto its own line, indented by
// 12 spaces. ARGS entries have no help and get no padding.
TEST(UsageTest, HelpScreen) {
  const char* expected =
      "sonivex-cli 0.4.0+ivas\n"
      "Compares wav files and provides diagnosis if not bit-exact. This tool provides additional "
      "features on top of the Maximum Loudness Difference (MLD) tool version 0.3 according to "
      "3GPP TS 26.843 (Study on Non Bit-Exact Conformance Criteria and Tools for Floating- Point "
      "EVS Codec), Section 5.3.3\n"
      "\n"
      "USAGE:\n"
      "    sonivex-cli [OPTIONS] <REF_WAV_FILENAME> <CUT_WAV_FILENAME>\n"
      "\n"
      "ARGS:\n"
      "    <REF_WAV_FILENAME>\n"
      "    <CUT_WAV_FILENAME>\n"
      "\n"
      "FLAGS:\n"
      "        --no-fail                    ignore differences and exit 0\n"
      "        --print-ctest-measurement    print easy to parse MLD value\n"
      "        --ignore-scaled              ignore regions containing time-scale modification\n"
      "    -s, --per-segment                print per-segment MLD values\n"
      "    -h, --help                       Print help information\n"
      "    -V, --version                    Print version information\n"
      "\n"
      "OPTIONS:\n"
      "    -f, --frame-size-ms <FRAME_SIZE_MS>\n"
      "            [default: 20]\n"
      "        --ref-jbm-trace <REF_JBM_TRACE>\n"
      "            JBM trace file as written by EVS/IVAS decoder in VoIP mode (csv)\n"
      "        --cut-jbm-trace <CUT_JBM_TRACE>\n"
      "            JBM trace file as written by EVS/IVAS decoder in VoIP mode (csv)\n"
      "        --cut-jbm-trace-epf <CUT_JBM_TRACE_EPF>\n"
      "            write error pattern file with similar PLC as cut-jbm-trace\n"
      "        --tsm-trace <TSM_TRACE>\n"
      "            time scale modification trace file as written by pcmdsp apa (csv)\n"
      "        --mld-max <MLD_MAX>\n"
      "            ignore differences and exit 0 if MLD is below this threshold\n"
      "        --mld-playback-level <PEAQ_PLAYBACK_LEVEL>\n"
      "            playback level for the psychoacoustic model used in MLD calculations "
      "[default: 92]\n"
      "        --plot <FILE>\n"
      "            write an SVG plot of the per-segment MLD to FILE\n"
      "        --json <FILE>\n"
      "            write the whole diagnosis as JSON to FILE\n"
      "        --excerpt <DIR>\n"
      "            write about one second of ref and cut around the MLD maximum as WAV files to DIR\n"
      "    -j, --jobs <JOBS>\n"
      "            compute the loudness of several channels at once on N threads (default 1)\n";
  EXPECT_EQ(help_text(), expected);
}

TEST(UsageTest, UsageErrorFrame) {
  // Unlike the help screen, a usage error repeats only the USAGE line, not the ARGS, FLAGS or
  // OPTIONS sections.
  EXPECT_EQ(usage_error_text("something went wrong"),
            "error: something went wrong\n"
            "\n"
            "USAGE:\n"
            "    sonivex-cli [OPTIONS] <REF_WAV_FILENAME> <CUT_WAV_FILENAME>\n"
            "\n"
            "For more information try --help\n");
}

}  // namespace
}  // namespace sonivex
