// Inputs at the edges of what the formats allow end in a clear message.
#include <gtest/gtest.h>

#include "e2e/e2e_files.h"
#include "support/wav_builder.h"

namespace sonivex::testing {
namespace {

TEST(LimitsTest, JbmTraceWithSampleRateZeroReportsTheRate) {
  // A WAV header may state 0 samples per second; a JBM trace in milliseconds
  // cannot be mapped onto it. The run reports the unsupported rate instead
  // of dividing by zero.
  TempDir dir;
  const std::string wav = dir.write("rate0.wav", wav_pcm16(0, 1, std::vector<int16_t>(960, 0)));
  const std::string trace = dir.write("trace.txt", "0;0;0;0;1\n1;20;20;20;1\n");
  ProgramOutput r = run_cli({wav, wav, "--cut-jbm-trace", trace, "--no-fail"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Error: sample rate of 0 is not supported; currently only 48 kHz is supported\n");
  EXPECT_EQ(r.err, "");
}

TEST(LimitsTest, HugeFramesAtAHighRateDoNotWrap) {
  // 4294967295 ms × 48000 Hz does not fit the 32-bit frame length of a JBM
  // trace: a clear stop, not a wrapped frame length.
  ProgramOutput r = run_cli({e2e_wav("jbm_ref.wav"), e2e_wav("jbm_cut.wav"), "--cut-jbm-trace",
                             trace_file("cut_jbm_trace.txt"), "-f", "4294967295"});
  EXPECT_EQ(r.status, 101);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "frame size of 4294967295 ms at 48000 Hz is too large\n");
}

}  // namespace
}  // namespace sonivex::testing
