/*
 * Checks that an unreadable WAV input stops the comparison program fatally: exit status 101,
 * nothing on standard output, and one line on standard error naming the fault. The reference is
 * read before the file under test, so only the reference's fault is reported when both are bad.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/run_program.h"
#include "support/temp_dir.h"
#include "sonivex_support/quote.h"

namespace sonivex::testing {
namespace {

const std::string kGood = SONIVEX_FIXTURES_DIR "/wav/pcm16.wav";

TEST(WavInputTest, MalformedFileIsAFatalStop) {
  TempDir dir;
  // "RIFX" in place of "RIFF" fails the very first tag check.
  const std::string bad = dir.write("bad.wav", "RIFX0000WAVE");
  const ProgramOutput r = run_cli({bad, kGood});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "no RIFF tag found\n");
  EXPECT_EQ(r.status, 101);
}

TEST(WavInputTest, MissingFileIsAFatalStop) {
  TempDir dir;
  const std::string missing = (dir.path() / "missing.wav").string();
  const ProgramOutput r = run_cli({kGood, missing});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "cannot open wav file " + quote(missing) + ": No such file or directory\n");
  EXPECT_EQ(r.status, 101);
}

// The reference is read first: its fault is the one reported, and the file
// under test is never opened.
TEST(WavInputTest, ReferenceIsReadFirst) {
  TempDir dir;
  // A valid RIFF header whose form type is "AVI " instead of "WAVE"; the explicit length 12 keeps
  // the embedded zero bytes.
  const std::string not_wave = dir.write("avi.wav", std::string("RIFF\4\0\0\0AVI ", 12));
  const std::string missing = (dir.path() / "missing.wav").string();

  // The missing second file is never opened, so only the reference's tag error appears.
  const ProgramOutput ref_bad = run_cli({not_wave, missing});
  EXPECT_EQ(ref_bad.err, "no WAVE tag found\n");
  EXPECT_EQ(ref_bad.status, 101);

  const ProgramOutput ref_missing = run_cli({missing, not_wave});
  EXPECT_EQ(ref_missing.err,
            "cannot open wav file " + quote(missing) + ": No such file or directory\n");
  EXPECT_EQ(ref_missing.status, 101);
}

}  // namespace
}  // namespace sonivex::testing
