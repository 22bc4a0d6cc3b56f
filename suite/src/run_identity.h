// Which run a suite's results belong to. Every line a run writes carries
// its id, so that a merge can refuse the shards of another run (an earlier
// run's file left in the folder). The id is given (--run-id) or taken from
// the scheduler that started the shards, the same for every shard of one
// pipeline or job array:
//   CI_PIPELINE_ID       GitLab CI    "gitlab-<id>"
//   SLURM_ARRAY_JOB_ID   Slurm        "slurm-<id>"
//   GITHUB_RUN_ID        GitHub       "github-<id>"
// GitHub's run attempt is left out on purpose: re-running the failed jobs of
// a workflow keeps the finished shards' files, which are of the same run
// over the same inputs; GitLab's pipeline id stays the same on a retried job
// too. An unsharded run without any gets an id of its own.
#ifndef SONIVEX_SUITE_RUN_IDENTITY_H_
#define SONIVEX_SUITE_RUN_IDENTITY_H_

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "sonivex/status.h"

namespace sonivex::suite {

/// Looks up an environment variable; nothing when it is unset or empty.
using Environment = std::function<std::optional<std::string>(const char* name)>;

/// The process's own environment.
std::optional<std::string> process_environment(const char* name);

/// Whether `id` may name a run: 1 to 128 bytes of printable ASCII without
/// spaces.
bool is_valid_run_id(std::string_view id);

/// The run's id: `given` (--run-id), else the scheduler's, else for an
/// unsharded run a new one (`local-<time>-<random>`). A sharded run without
/// any, or an id that is not valid, is a reported error with the message
/// of a usage fault.
Result<std::string> resolve_run_id(const std::optional<std::string>& given, bool sharded,
                                   const Environment& environment);

/// The current time in UTC as ISO 8601: 2026-12-13T10:00:00Z.
std::string utc_timestamp_now();

}  // namespace sonivex::suite

#endif  // SONIVEX_SUITE_RUN_IDENTITY_H_
