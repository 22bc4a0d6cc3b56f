/*
 * Runs sonivex-cli with no arguments and checks it exits 2 with an empty stdout.
 */
#include <gtest/gtest.h>

#include "support/run_program.h"

namespace sonivex::testing {
namespace {

TEST(CliTest, MissingArgumentsIsAUsageError) {
  ProgramOutput r = run_cli({});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
}

}  // namespace
}  // namespace sonivex::testing
