/*
 * Decides which id a run's lines carry, and makes UTC time stamps. resolve_run_id takes the given
 * id first. Otherwise it asks the Environment callback for each scheduler variable in kSchedulers
 * order, and only an unsharded run falls back to local_run_id, which joins utc_timestamp_now with
 * 64 random bits. Given ids and scheduler-derived ids must both pass is_valid_run_id.
 */
#include "run_identity.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "sonivex_support/quote.h"

namespace sonivex::suite {

namespace {

struct SchedulerVariable {
  const char* name;
  const char* prefix;
};

// The order is the precedence: with both CI_PIPELINE_ID and SLURM_ARRAY_JOB_ID set, the id is
// gitlab-<value>.
constexpr SchedulerVariable kSchedulers[] = {
    {"CI_PIPELINE_ID", "gitlab-"},
    {"SLURM_ARRAY_JOB_ID", "slurm-"},
    {"GITHUB_RUN_ID", "github-"},
};

std::string local_run_id() {
  std::random_device device;
  // Two draws from the device are shifted together into one 64-bit value.
  const uint64_t random = (uint64_t{device()} << 32) | device();
  char text[80];
  const std::string now = utc_timestamp_now();
  // For example local-2026-12-13T10:00:00Z-0123456789abcdef is 6 + 20 + 1 + 16 = 43 characters,
  // well inside the buffer.
  std::snprintf(text, sizeof text, "local-%s-%016llx", now.c_str(),
                static_cast<unsigned long long>(random));
  return text;
}

}  // namespace

std::optional<std::string> process_environment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

bool is_valid_run_id(std::string_view id) {
  if (id.empty() || id.size() > 128) return false;
  for (const char c : id) {
    // Rejects space, control characters and DEL. Bytes above 127 fail too: as negative chars on
    // the first test, or as large ones on the second.
    if (c <= ' ' || c > '~') return false;
  }
  return true;
}

Result<std::string> resolve_run_id(const std::optional<std::string>& given, bool sharded,
                                   const Environment& environment) {
  if (given) {
    if (!is_valid_run_id(*given)) {
      return Status::reported_error("bad --run-id " + quote(*given) +
                                    ": 1 to 128 printable ASCII characters without spaces expected");
    }
    return *given;
  }
  for (const SchedulerVariable& scheduler : kSchedulers) {
    const std::optional<std::string> value = environment(scheduler.name);
    if (!value) continue;
    const std::string id = scheduler.prefix + *value;
    if (!is_valid_run_id(id)) {
      return Status::reported_error(std::string("bad run id from ") + scheduler.name + " " +
                                    quote(*value) + ": give one with --run-id");
    }
    return id;
  }
  if (sharded) {
    return Status::reported_error(
        "a sharded run needs a run id shared by its shards: --run-id ID, or a scheduler's "
        "CI_PIPELINE_ID, SLURM_ARRAY_JOB_ID or GITHUB_RUN_ID");
  }
  return local_run_id();
}

std::string utc_timestamp_now() {
  using namespace std::chrono;
  const auto now = time_point_cast<seconds>(system_clock::now());
  const auto day = floor<days>(now);
  const year_month_day date(day);
  // The time since midnight. The cast to seconds above dropped the fraction, so the seconds field
  // is whole.
  const hh_mm_ss time(now - day);
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()));
  return text;
}

}  // namespace sonivex::suite
