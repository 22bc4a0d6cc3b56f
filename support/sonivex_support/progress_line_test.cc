/*
 * Checks what ProgressLine writes by pointing it at a temporary file and reading the bytes back
 * with written(), which flushes and rewinds first. Each test ends the ProgressLine's scope before
 * reading, so the destructor's clear() has already run.
 */
#include "sonivex_support/progress_line.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace sonivex {
namespace {

// What the progress line wrote to a temporary file.
std::string written(std::FILE* file) {
  std::fflush(file);
  std::rewind(file);
  std::string text;
  for (int c; (c = std::fgetc(file)) != EOF;) text += static_cast<char>(c);
  return text;
}

TEST(ProgressLineTest, ShowsEachStepInPlaceAndWipesTheLineAtTheEnd) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  {
    ProgressLine progress(file, true);
    const LoudnessProgress callback = progress.callback();
    ASSERT_TRUE(callback);
    // Channel 0 of 12 shows as "1/12" and channel 11 as "12/12".
    callback({0, 12, LoudnessSide::kRef});
    callback({11, 12, LoudnessSide::kCut});
  }
  EXPECT_EQ(written(file),
            "\r\x1b[Kloudness model: channel 1/12 ref"
            "\r\x1b[Kloudness model: channel 12/12 cut"
            "\r\x1b[K");
  std::fclose(file);
}

TEST(ProgressLineTest, DisabledWritesNothingAndGivesNoCallback) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  {
    ProgressLine progress(file, false);
    EXPECT_FALSE(progress.callback());
    // show() checks enabled_ itself, so a direct call on a disabled line writes nothing either.
    progress.show({0, 1, LoudnessSide::kRef});
  }
  EXPECT_EQ(written(file), "");
  std::fclose(file);
}

TEST(ProgressLineTest, NothingShownNothingCleared) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  { ProgressLine progress(file, true); }
  EXPECT_EQ(written(file), "");
  std::fclose(file);
}

}  // namespace
}  // namespace sonivex
