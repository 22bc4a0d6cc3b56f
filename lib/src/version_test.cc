#include "sonivex/version.h"

#include <gtest/gtest.h>

#include <string>

namespace sonivex {
namespace {

// The numbers and the text come from the project's one version.
TEST(VersionTest, NumbersMatchTheVersionText) {
  const std::string numbers = std::to_string(kVersionMajor) + "." + std::to_string(kVersionMinor) +
                              "." + std::to_string(kVersionPatch);
  EXPECT_EQ(std::string(kProgramVersion), numbers + "+ivas");
  EXPECT_EQ(SONIVEX_VERSION_MAJOR, kVersionMajor);
}

}  // namespace
}  // namespace sonivex
