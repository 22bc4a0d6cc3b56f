#include "lib/src/parallel_items.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <span>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "lib/src/peaq.h"
#include "support/address_space.h"
#include "support/status_testing.h"

namespace sonivex {
namespace {

TEST(ParallelItemsTest, EveryItemRunsOnceAndIsReportedInOrder) {
  for (uint32_t threads : {1u, 2u, 3u, 8u, 100u}) {
    SCOPED_TRACE(threads);
    std::vector<int> runs(7, 0);
    std::vector<size_t> started;
    EXPECT_OK(run_parallel_items(
        runs.size(), threads,
        [&runs](size_t i) {
          ++runs[i];
          return Status();
        },
        [&started](size_t i) { started.push_back(i); }));
    EXPECT_EQ(runs, std::vector<int>(7, 1));
    EXPECT_EQ(started, (std::vector<size_t>{0, 1, 2, 3, 4, 5, 6}));
  }
}

TEST(ParallelItemsTest, StartedRunsOnTheCallingThread) {
  const std::thread::id caller = std::this_thread::get_id();
  std::atomic<int> elsewhere{0};
  bool all_on_caller = true;
  EXPECT_OK(run_parallel_items(
      6, 3,
      [&](size_t) {
        if (std::this_thread::get_id() != caller) ++elsewhere;
        return Status();
      },
      [&](size_t) { all_on_caller = all_on_caller && std::this_thread::get_id() == caller; }));
  EXPECT_TRUE(all_on_caller);
  EXPECT_EQ(elsewhere.load(), 6);
}

TEST(ParallelItemsTest, NothingToDo) {
  bool called = false;
  EXPECT_OK(run_parallel_items(
      0, 4,
      [&called](size_t) {
        called = true;
        return Status();
      },
      [&called](size_t) { called = true; }));
  EXPECT_FALSE(called);
}

// The failure of the lowest-numbered failed item comes back, whatever the
// thread count and whatever item failed first in time; no item after a
// failure is handed out on one thread.
TEST(ParallelItemsTest, LowestFailedItemWins) {
  for (uint32_t threads : {1u, 2u, 4u, 8u}) {
    SCOPED_TRACE(threads);
    std::vector<std::atomic<int>> runs(8);
    const Status status = run_parallel_items(8, threads, [&runs](size_t i) {
      ++runs[i];
      // Item 3 fails at once, item 2 after a while: 3 fails first in time.
      if (i == 2) std::this_thread::sleep_for(std::chrono::milliseconds(20));
      if (i == 2) return Status::fatal("item 2");
      if (i == 3) return Status::invariant("item 3");
      return Status();
    });
    EXPECT_STATUS(status, kFatal, "item 2");
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(runs[i].load(), 1) << i;
    for (size_t i = 3; i < 8; ++i) EXPECT_LE(runs[i].load(), threads == 1 ? 0 : 1) << i;
  }
}

// A task that throws still has its exception rethrown, the lowest failed
// item's.
TEST(ParallelItemsTest, LowestThrowingItemIsRethrown) {
  for (uint32_t threads : {1u, 4u}) {
    SCOPED_TRACE(threads);
    try {
      const Status status = run_parallel_items(8, threads, [](size_t i) {
        if (i == 2 || i == 3) throw std::runtime_error("item " + std::to_string(i));
        return Status();
      });
      ADD_FAILURE() << "no exception; status " << status.message();
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), "item 2");
    }
  }
}

// The loudness model's length check in a worker thread comes back as that
// item's failure, with its own message, while the other items complete.
TEST(ParallelItemsTest, LoudnessFailureInAWorkerIsReturned) {
  const size_t n = size_t{2147482688};
  const testing::ReservedAddressSpace reserved(n * sizeof(float));
  void* space = reserved.data();
  if (space == nullptr) GTEST_SKIP() << "no 8 GiB of address space to reserve";
  const std::span<const float> too_long(static_cast<const float*>(space), n);
  const std::vector<float> short_channel(500, 0.0f);
  std::vector<size_t> frames(4, 0);
  const Status status = run_parallel_items(4, 4, [&](size_t i) {
    Result<LoudnessMatrix> matrix =
        LoudnessMatrix::compute(i == 3 ? too_long : short_channel, 48000, 92);
    if (!matrix.ok()) return matrix.status();
    frames[i] = matrix->frames;
    return Status();
  });
  EXPECT_STATUS(status, kFatal,
                "channel of 2147482688 samples is too long for the loudness model (at most "
                "2147482687 samples)");
  EXPECT_EQ(frames, (std::vector<size_t>{6, 6, 6, 0}));
}

}  // namespace
}  // namespace sonivex
