#include "lib/src/parallel_items.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <atomic>
#include <span>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "lib/src/peaq.h"

namespace sonivex {
namespace {

TEST(ParallelItemsTest, EveryItemRunsOnceAndIsReportedInOrder) {
  for (uint32_t threads : {1u, 2u, 3u, 8u, 100u}) {
    SCOPED_TRACE(threads);
    std::vector<int> runs(7, 0);
    std::vector<size_t> started;
    run_parallel_items(
        runs.size(), threads, [&runs](size_t i) { ++runs[i]; },
        [&started](size_t i) { started.push_back(i); });
    EXPECT_EQ(runs, std::vector<int>(7, 1));
    EXPECT_EQ(started, (std::vector<size_t>{0, 1, 2, 3, 4, 5, 6}));
  }
}

TEST(ParallelItemsTest, StartedRunsOnTheCallingThread) {
  const std::thread::id caller = std::this_thread::get_id();
  std::atomic<int> elsewhere{0};
  bool all_on_caller = true;
  run_parallel_items(
      6, 3,
      [&](size_t) {
        if (std::this_thread::get_id() != caller) ++elsewhere;
      },
      [&](size_t) { all_on_caller = all_on_caller && std::this_thread::get_id() == caller; });
  EXPECT_TRUE(all_on_caller);
  EXPECT_EQ(elsewhere.load(), 6);
}

TEST(ParallelItemsTest, NothingToDo) {
  bool called = false;
  run_parallel_items(0, 4, [&called](size_t) { called = true; },
                     [&called](size_t) { called = true; });
  EXPECT_FALSE(called);
}

TEST(ParallelItemsTest, LowestFailedItemIsRethrown) {
  for (uint32_t threads : {1u, 4u}) {
    SCOPED_TRACE(threads);
    try {
      run_parallel_items(8, threads, [](size_t i) {
        if (i == 2 || i == 3) throw std::runtime_error("item " + std::to_string(i));
      });
      ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), "item 2");
    }
  }
}

// The loudness model's length check stops the process from a worker thread
// with its own message and status.
TEST(ParallelItemsDeathTest, FatalStopInAWorkerEndsTheProcess) {
  const size_t n = size_t{2147482688};
  void* space = mmap(nullptr, n * sizeof(float), PROT_NONE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(space, MAP_FAILED);
  const std::span<const float> too_long(static_cast<const float*>(space), n);
  const std::vector<float> short_channel(500, 0.0f);
  EXPECT_EXIT(run_parallel_items(4, 4,
                                 [&](size_t i) {
                                   LoudnessMatrix::compute(i == 3 ? too_long : short_channel,
                                                           48000, 92);
                                 }),
              ::testing::ExitedWithCode(101),
              "^channel of 2147482688 samples is too long for the loudness model \\(at most "
              "2147482687 samples\\)\n$");
  munmap(space, n * sizeof(float));
}

}  // namespace
}  // namespace sonivex
