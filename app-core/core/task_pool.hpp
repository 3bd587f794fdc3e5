#pragma once
// Threads for work that blocks. An elastic pool for api calls (a call waiting on the engine
// never holds back another call: a new thread starts when none is idle) and fixed pools for
// heavy work such as picture previews.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "records/expected.hpp"

namespace app_core {

class TaskPool {
 public:
  // max_threads 0: no limit, a thread is added whenever every thread is busy.
  TaskPool(std::string thread_name, size_t max_threads);
  ~TaskPool();  // waits for running tasks; drops queued ones
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;

  // Runs the task on a thread of the pool with its number, which is also returned. A task
  // still queued when the pool ends is dropped unrun.
  std::uint64_t spawn(std::function<void(std::uint64_t)> task);

  // Tasks waiting for a thread.
  size_t queued_tasks();

 private:
  void work();

  std::string thread_name_;
  size_t max_threads_;
  std::mutex lock_;
  std::condition_variable wake_;
  std::deque<std::pair<std::uint64_t, std::function<void(std::uint64_t)>>> queue_;
  std::vector<std::thread> threads_;
  size_t idle_ = 0;
  bool stopping_ = false;
  std::uint64_t next_task_ = 1;
};

// Runs fn on the pool and waits for it. A task that ends by an exception answers
// "task {} panicked with message {}" (or "task {} panicked"), one that never ran
// "task {} was cancelled".
template <class T>
Expected<T, std::string> run_on_pool(TaskPool& pool, std::function<T()> fn);

// The message as a quoted, escaped text.
std::string quoted_message(const std::string& message);

template <class T>
Expected<T, std::string> run_on_pool(TaskPool& pool, std::function<T()> fn) {
  std::promise<Expected<T, std::string>> promise;
  auto answer = promise.get_future();
  std::uint64_t task_number = pool.spawn(
      [promise = std::make_shared<decltype(promise)>(std::move(promise)), fn = std::move(fn)](
          std::uint64_t number) mutable {
        try {
          promise->set_value(fn());
        } catch (const std::exception& fault) {
          promise->set_value(unexpected("task " + std::to_string(number) + " panicked with message " +
                                        quoted_message(fault.what())));
        } catch (...) {
          promise->set_value(unexpected("task " + std::to_string(number) + " panicked"));
        }
      });
  try {
    return answer.get();
  } catch (const std::future_error&) {
    return unexpected("task " + std::to_string(task_number) + " was cancelled");
  }
}

}  // namespace app_core
