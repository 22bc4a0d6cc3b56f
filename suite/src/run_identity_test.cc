/*
 * Checks the order in which resolve_run_id chooses an id, and its refusals, using a table of cases
 * with a fake environment. Also checks that two self-made ids differ, and the shape of
 * utc_timestamp_now. Each case names itself through SCOPED_TRACE, so a failing expectation reports
 * which case it was.
 */
#include "suite/src/run_identity.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace sonivex::suite {
namespace {

// The map is copied into the lambda, so the Environment outlives its argument. Empty values read
// as unset, as they do in process_environment.
Environment environment_of(std::map<std::string, std::string> variables) {
  return [variables](const char* name) -> std::optional<std::string> {
    const auto it = variables.find(name);
    if (it == variables.end() || it->second.empty()) return std::nullopt;
    return it->second;
  };
}

TEST(RunIdentityTest, GivenIdFirstThenTheSchedulersThenOneOfItsOwnUnlessSharded) {
  struct Case {
    const char* name;
    std::optional<std::string> given;
    std::map<std::string, std::string> environment;
    bool sharded;
    std::string expected;  // "" for a refusal; "local-" for an id of its own
  };
  // One case sets GITHUB_RUN_ATTEMPT to show that it is ignored. Another gives a scheduler value
  // with a line feed, which must be refused rather than copied into the id.
  const Case cases[] = {
      {"given wins", "nightly-42", {{"CI_PIPELINE_ID", "7"}}, true, "nightly-42"},
      {"gitlab", std::nullopt, {{"CI_PIPELINE_ID", "7"}, {"SLURM_ARRAY_JOB_ID", "8"}}, true,
       "gitlab-7"},
      {"slurm", std::nullopt, {{"SLURM_ARRAY_JOB_ID", "8"}, {"GITHUB_RUN_ID", "9"}}, true,
       "slurm-8"},
      {"github without its attempt", std::nullopt,
       {{"GITHUB_RUN_ID", "9"}, {"GITHUB_RUN_ATTEMPT", "2"}}, true, "github-9"},
      {"empty variable is unset", std::nullopt, {{"CI_PIPELINE_ID", ""}}, false, "local-"},
      {"sharded without any", std::nullopt, {}, true, ""},
      {"unsharded without any", std::nullopt, {}, false, "local-"},
      {"given with a space", "a b", {}, false, ""},
      {"given empty", "", {}, false, ""},
      {"given too long", std::string(129, 'x'), {}, false, ""},
      {"scheduler's with a line feed", std::nullopt, {{"CI_PIPELINE_ID", "7\n"}}, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result<std::string> id = resolve_run_id(c.given, c.sharded, environment_of(c.environment));
    if (c.expected.empty()) {
      // A refusal is checked only for failing; the message text is checked once, below, for the
      // sharded case.
      EXPECT_FALSE(id.ok());
    } else if (c.expected == "local-") {
      ASSERT_TRUE(id.ok());
      EXPECT_TRUE(id->starts_with("local-")) << *id;
      // The time and random parts cannot be known in advance, so a local id is checked by its
      // prefix and its validity.
      EXPECT_TRUE(is_valid_run_id(*id)) << *id;
    } else {
      ASSERT_TRUE(id.ok()) << id.status().message();
      EXPECT_EQ(*id, c.expected);
    }
  }
  EXPECT_EQ(resolve_run_id(std::nullopt, true, environment_of({})).status().message(),
            "a sharded run needs a run id shared by its shards: --run-id ID, or a scheduler's "
            "CI_PIPELINE_ID, SLURM_ARRAY_JOB_ID or GITHUB_RUN_ID");
}

TEST(RunIdentityTest, TwoIdsOfTheirOwnDiffer) {
  const Environment none = [](const char*) { return std::optional<std::string>(); };
  // Made within the same second, the two ids share their time stamp and can differ only through
  // the random part.
  EXPECT_NE(*resolve_run_id(std::nullopt, false, none), *resolve_run_id(std::nullopt, false, none));
}

TEST(RunIdentityTest, TimestampIsUtcIso8601) {
  const std::string now = utc_timestamp_now();
  ASSERT_EQ(now.size(), 20u) << now;
  EXPECT_EQ(now[4], '-');
  EXPECT_EQ(now[10], 'T');
  EXPECT_EQ(now[19], 'Z');
  // A string comparison is enough because the year is zero-padded to four digits.
  EXPECT_GE(now.substr(0, 4), "2024");
}

}  // namespace
}  // namespace sonivex::suite
