/*
 * Tests three promises of run_in_order: results are delivered in index order however the items
 * finish, no item starts beyond the window of undelivered ones, and tick is called while the
 * caller waits but not at all when there are no items.
 */
#include "suite/src/ordered_runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace sonivex::suite {
namespace {

// Item 0 finishes last: it waits until every other item has finished, so
// the results arrive in the reverse of the order they are handed on in.
TEST(OrderedRunnerTest, HandsResultsOnInIndexOrderWhateverOrderTheyFinishIn) {
  constexpr size_t kCount = 12;
  std::mutex mutex;
  std::condition_variable others_done;
  size_t finished_others = 0;
  std::vector<size_t> finish_order;
  std::vector<size_t> delivered;
  // The window equals the count, so item 0 can wait for all eleven others without blocking their
  // start; with a smaller window, items past it could not start while item 0 holds back delivery,
  // and the test would never end.
  run_in_order<size_t>(
      kCount, 4, kCount,
      [&](size_t i) {
        std::unique_lock lock(mutex);
        if (i == 0) {
          others_done.wait(lock, [&] { return finished_others == kCount - 1; });
        } else {
          ++finished_others;
          others_done.notify_all();
        }
        finish_order.push_back(i);
        return i * 10;
      },
      [&](size_t i, size_t& result) {
        EXPECT_EQ(result, i * 10);
        delivered.push_back(i);
      });
  ASSERT_EQ(delivered.size(), kCount);
  for (size_t i = 0; i < kCount; ++i) EXPECT_EQ(delivered[i], i);
  EXPECT_EQ(finish_order.back(), 0u);
}

TEST(OrderedRunnerTest, StartsNoItemBeyondTheWindowOfUndeliveredOnes) {
  constexpr size_t kWindow = 5;
  std::atomic<size_t> delivered{0};
  std::atomic<size_t> highest_started{0};
  std::atomic<bool> beyond_window{false};
  run_in_order<int>(
      40, 3, kWindow,
      [&](size_t i) {
        // The runner counts an item as delivered just before it hands it
        // on, one step before this test's counter sees it.
        if (i >= delivered.load() + kWindow + 1) beyond_window = true;
        size_t seen = highest_started.load();
        // A compare-and-swap loop keeps the highest index started across threads; a failed swap
        // refreshes seen, and the loop ends once i is no longer higher.
        while (i > seen && !highest_started.compare_exchange_weak(seen, i)) {
        }
        return 0;
      },
      [&](size_t, int&) { ++delivered; });
  EXPECT_FALSE(beyond_window.load());
  EXPECT_EQ(delivered.load(), 40u);
  EXPECT_EQ(highest_started.load(), 39u);
}

TEST(OrderedRunnerTest, TicksWhileWaitingAndRunsNothingForNoItems) {
  int ticks = 0;
  run_in_order<int>(
      0, 2, 4, [&](size_t) { return 0; }, [&](size_t, int&) { ADD_FAILURE(); },
      [&](size_t) { ++ticks; });
  EXPECT_EQ(ticks, 0);

  std::mutex mutex;
  std::condition_variable ticked;
  bool has_ticked = false;
  size_t last_finished = 99;
  // The only item blocks until the first tick, so that tick must come from the caller's wait
  // (every 1 ms) and must report 0 finished.
  run_in_order<int>(
      1, 1, 1,
      [&](size_t) {
        std::unique_lock lock(mutex);
        ticked.wait(lock, [&] { return has_ticked; });
        return 7;
      },
      [&](size_t, int& v) { EXPECT_EQ(v, 7); },
      [&](size_t finished) {
        std::lock_guard lock(mutex);
        if (!has_ticked) last_finished = finished;
        has_ticked = true;
        ticked.notify_all();
      },
      std::chrono::milliseconds(1));
  EXPECT_EQ(last_finished, 0u);
}

}  // namespace
}  // namespace sonivex::suite
