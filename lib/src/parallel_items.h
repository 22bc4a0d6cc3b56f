// Runs a numbered list of independent tasks on several threads, handing the
// numbers out in increasing order, while the calling thread reports each task
// as it starts. Used for the loudness matrices of a comparison: each task
// writes only its own result slot, so nothing else is shared.
#ifndef SONIVEX_LIB_PARALLEL_ITEMS_H_
#define SONIVEX_LIB_PARALLEL_ITEMS_H_

#include <cstddef>
#include <cstdint>
#include <functional>

#include "sonivex/status.h"

namespace sonivex {

/// Runs `task(i)` for every i in [0, count) on min(threads, count) threads
/// (at least one). With one thread everything runs on the calling thread, in
/// order, `started(i)` right before `task(i)`. With more, worker threads take
/// the items in increasing order and the calling thread calls `started(i)`
/// for each item once a worker has taken it, in increasing order, so
/// `started` never runs concurrently with itself and may write to the
/// caller's streams. `started` may be empty.
///
/// When a task fails (returns a failed Status, or throws), no further items
/// are handed out; once the running ones are done, the failure of the
/// lowest-numbered failed item is returned (or its exception rethrown),
/// which is the one a run on one thread would have stopped at.
Status run_parallel_items(size_t count, uint32_t threads,
                          const std::function<Status(size_t)>& task,
                          const std::function<void(size_t)>& started = {});

}  // namespace sonivex

#endif  // SONIVEX_LIB_PARALLEL_ITEMS_H_
