// Work items run on several threads, their results handed on in item order.
#ifndef SONIVEX_SUITE_ORDERED_RUNNER_H_
#define SONIVEX_SUITE_ORDERED_RUNNER_H_

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace sonivex::suite {

/// Runs `work(i)` for every i in [0, count) on `jobs` threads and hands each
/// result to `deliver(i, result)` on the calling thread, in index order, as
/// soon as it and every result before it are known. A thread starts item i
/// only while i < (items delivered) + `window`, so that at most `window`
/// items are running or waiting for an earlier one: memory stays bounded
/// when one slow item holds back the output. `tick(finished)` is called on
/// the calling thread about every `tick_every` while waiting (for a progress
/// display), when given. `work` must not throw. When the system gives fewer
/// threads than `jobs` (a limit on processes or threads), the threads it
/// gives take all the items; when it gives none, the calling thread runs
/// them one after the other.
template <typename T>
void run_in_order(size_t count, unsigned jobs, size_t window,
                  const std::function<T(size_t)>& work,
                  const std::function<void(size_t, T&)>& deliver,
                  const std::function<void(size_t)>& tick = {},
                  std::chrono::milliseconds tick_every = std::chrono::milliseconds(250)) {
  if (count == 0) return;
  if (jobs == 0) jobs = 1;
  if (jobs > count) jobs = static_cast<unsigned>(count);
  if (window < jobs) window = jobs;

  std::mutex mutex;
  std::condition_variable result_ready;
  std::condition_variable slot_free;
  std::map<size_t, T> waiting;  // finished, not yet delivered
  size_t next_to_start = 0;
  size_t delivered = 0;
  size_t finished = 0;

  auto worker = [&] {
    while (true) {
      size_t index = 0;
      {
        std::unique_lock lock(mutex);
        slot_free.wait(lock, [&] { return next_to_start >= count || next_to_start < delivered + window; });
        if (next_to_start >= count) return;
        index = next_to_start++;
      }
      T result = work(index);
      {
        std::lock_guard lock(mutex);
        waiting.emplace(index, std::move(result));
        ++finished;
      }
      result_ready.notify_one();
    }
  };

  std::vector<std::thread> threads;
  threads.reserve(jobs);
  for (unsigned i = 0; i < jobs; ++i) {
    try {
      threads.emplace_back(worker);
    } catch (const std::system_error&) {
      break;  // no more threads to be had
    }
  }
  if (threads.empty()) {
    for (size_t next = 0; next < count; ++next) {
      T result = work(next);
      if (tick) tick(next + 1);
      deliver(next, result);
    }
    return;
  }

  for (size_t next = 0; next < count; ++next) {
    std::unique_lock lock(mutex);
    while (!waiting.contains(next)) {
      if (tick) {
        result_ready.wait_for(lock, tick_every);
        const size_t done = finished;
        lock.unlock();
        tick(done);
        lock.lock();
      } else {
        result_ready.wait(lock);
      }
    }
    auto node = waiting.extract(next);
    delivered = next + 1;
    lock.unlock();
    slot_free.notify_all();
    deliver(next, node.mapped());
  }
  for (std::thread& thread : threads) thread.join();
}

}  // namespace sonivex::suite

#endif  // SONIVEX_SUITE_ORDERED_RUNNER_H_
