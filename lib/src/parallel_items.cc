#include "lib/src/parallel_items.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace sonivex {

namespace {

Status run_in_order(size_t count, const std::function<Status(size_t)>& task,
                    const std::function<void(size_t)>& started) {
  for (size_t i = 0; i < count; ++i) {
    if (started) started(i);
    Status status = task(i);
    if (!status.ok()) return status;
  }
  return Status();
}

// A failed item: its status, or the exception it threw.
struct Failure {
  Status status;
  std::exception_ptr exception;
};

// The state the workers and the calling thread share, guarded by `mutex`.
class ItemQueue {
 public:
  explicit ItemQueue(size_t count) : count_(count) {}

  // Before a worker thread is started.
  void worker_starting() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++workers_left_;
  }

  // The next item to run, or none once all are taken or a task has failed.
  bool take(size_t& item) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (next_ == count_ || failed_) return false;
      item = next_++;
    }
    changed_.notify_all();
    return true;
  }

  void fail(size_t item, Failure failure) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (item < failed_item_) {
      failed_item_ = item;
      failure_ = std::move(failure);
      failed_ = true;
    }
  }

  void worker_done() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      --workers_left_;
    }
    changed_.notify_all();
  }

  // On the calling thread: reports every taken item in order until all
  // workers are done.
  void report_until_done(const std::function<void(size_t)>& started) {
    size_t reported = 0;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      changed_.wait(lock, [&] { return reported < next_ || workers_left_ == 0; });
      while (reported < next_) {
        const size_t item = reported++;
        if (!started) continue;
        lock.unlock();
        started(item);
        lock.lock();
      }
      if (workers_left_ == 0) return;
    }
  }

  // After the workers are joined.
  Status outcome() const {
    if (failure_.exception) std::rethrow_exception(failure_.exception);
    return failure_.status;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  const size_t count_;
  size_t next_ = 0;
  size_t workers_left_ = 0;
  size_t failed_item_ = std::numeric_limits<size_t>::max();
  bool failed_ = false;
  Failure failure_;
};

void work(ItemQueue& queue, const std::function<Status(size_t)>& task) {
  size_t item = 0;
  while (queue.take(item)) {
    try {
      Status status = task(item);
      if (!status.ok()) queue.fail(item, Failure{std::move(status), nullptr});
    } catch (...) {
      queue.fail(item, Failure{Status(), std::current_exception()});
    }
  }
  queue.worker_done();
}

}  // namespace

Status run_parallel_items(size_t count, uint32_t threads,
                          const std::function<Status(size_t)>& task,
                          const std::function<void(size_t)>& started) {
  const size_t workers = std::min<size_t>(std::max<uint32_t>(threads, 1), count);
  if (workers <= 1) return run_in_order(count, task, started);
  ItemQueue queue(count);
  std::vector<std::thread> pool;
  pool.reserve(workers);
  for (size_t i = 0; i < workers; ++i) {
    queue.worker_starting();
    try {
      pool.emplace_back(work, std::ref(queue), std::cref(task));
    } catch (const std::system_error&) {
      // No more threads to be had: the ones running take all the items.
      queue.worker_done();
      break;
    }
  }
  if (pool.empty()) return run_in_order(count, task, started);
  queue.report_until_done(started);
  for (std::thread& thread : pool) thread.join();
  return queue.outcome();
}

}  // namespace sonivex
