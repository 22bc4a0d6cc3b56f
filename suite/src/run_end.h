// The last line of a suite's JSON Lines file: written only when the run (or
// the shard) has delivered every row, so that a merge can tell a finished
// shard from one that stopped, and saying which run it was.
//
//   {"end": {"run_id": RUN, "manifest_sha256": D, "shard": "K/N",
//    "rows": M, "lines": L, "started": T0, "finished": T1,
//    "wall_seconds": W, "tool": "sonivex-suite", "version": V,
//    "suite_name": NAME}}
//
// L is the number of row lines before it; T0 and T1 are UTC times as ISO
// 8601 (2026-12-13T10:00:00Z); W the run's wall time in seconds.
#ifndef SONIVEX_SUITE_RUN_END_H_
#define SONIVEX_SUITE_RUN_END_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "sonivex/status.h"
#include "command_line.h"

namespace sonivex::suite {

struct RunEnd {
  std::string run_id;
  std::string manifest_sha256;
  Shard shard;
  uint64_t rows = 0;
  uint64_t lines = 0;
  std::string started;
  std::string finished;
  double wall_seconds = 0;
  std::string version;
  std::string suite_name;
};

/// Whether `line` is an end record rather than a row.
bool is_run_end_line(std::string_view line);

/// The end record, ending with a newline.
std::string run_end_line(const RunEnd& end);

/// Reads an end record (with or without its newline).
Result<RunEnd> read_run_end(std::string_view line);

}  // namespace sonivex::suite

#endif  // SONIVEX_SUITE_RUN_END_H_
