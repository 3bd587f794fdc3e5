/*
 * Tests when the pool adds threads, how failed tasks are described and what becomes of queued
 * tasks when it ends. Promises and latches hold tasks at known points, so the results do not hang
 * on timing.
 */
#include "core/task_pool.hpp"

#include <gtest/gtest.h>

#include <future>
#include <latch>

namespace app_core {
namespace {

TEST(TaskPool, AnElasticPoolRunsNewWorkWhileEveryThreadWaits) {
  TaskPool pool("folvane-api", 0);
  constexpr int kWaiting = 6;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::latch all_waiting(kWaiting);
  for (int i = 0; i < kWaiting; ++i) {
    pool.spawn([&, released](std::uint64_t) {
      all_waiting.count_down();
      released.wait();
    });
  }
  // Passing this takes six tasks running at once, hence six threads.
  all_waiting.wait();
  // Every thread so far is blocked; a new call still runs.
  auto answer = run_on_pool<int>(pool, [] { return 42; });
  ASSERT_TRUE(answer);
  EXPECT_EQ(*answer, 42);
  // Must come before the pool's destructor, which joins the blocked threads.
  release.set_value();
}

TEST(TaskPool, AFailedTaskIsDescribedByItsNumber) {
  TaskPool pool("folvane-preview", 2);
  auto first = run_on_pool<int>(pool, []() -> int { throw std::runtime_error("bad \"header\"\n"); });
  ASSERT_FALSE(first);
  EXPECT_EQ(first.error(), R"(task 1 panicked with message "bad \"header\"\n")");
  // An int is not a std::exception, so there is no message to quote.
  auto second = run_on_pool<int>(pool, []() -> int { throw 7; });
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error(), "task 2 panicked");
}

TEST(TaskPool, ATaskDroppedUnrunIsCancelled) {
  auto pool = std::make_unique<TaskPool>("folvane-preview", 1);
  std::promise<void> release;
  std::latch running(1);
  pool->spawn([&, released = release.get_future().share()](std::uint64_t) {
    running.count_down();
    released.wait();
  });
  // Otherwise the loop below could see the first task still queued.
  running.wait();
  Expected<int, std::string> result = 0;
  std::thread waiter([&] { result = run_on_pool<int>(*pool, [] { return 1; }); });
  while (pool->queued_tasks() == 0) std::this_thread::yield();
  // Ending the pool drops the queued task; the running one is waited for.
  std::thread closer([&] { pool.reset(); });
  // Joined before the release: the waiter must hear of the drop while the first task is still
  // running.
  waiter.join();
  release.set_value();
  closer.join();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "task 2 was cancelled");
}

}  // namespace
}  // namespace app_core
