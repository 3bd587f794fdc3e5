/*
 * Runs numbered tasks on threads that start on demand and stay until the pool ends. spawn queues a
 * task and starts a thread or wakes one; each thread loops in work, taking tasks from the front.
 * The queue, idle count and stop flag are guarded by lock_, which is released while a task runs.
 */
#include "core/task_pool.hpp"

#include <pthread.h>

#include <cstdio>

namespace app_core {

// Linux refuses thread names above 15 bytes, so the name is cut.
TaskPool::TaskPool(std::string thread_name, size_t max_threads)
    : thread_name_(thread_name.substr(0, 15)), max_threads_(max_threads) {}

TaskPool::~TaskPool() {
  {
    // Declared outside the locked block, so the dropped tasks are destroyed after lock_ is
    // released.
    std::deque<std::pair<std::uint64_t, std::function<void(std::uint64_t)>>> unrun;
    {
      std::lock_guard<std::mutex> hold(lock_);
      stopping_ = true;
      unrun.swap(queue_);
    }
    // Dropped before the running tasks are waited for, so their waiters hear at once.
  }
  wake_.notify_all();
  for (auto& thread : threads_) thread.join();
}

std::uint64_t TaskPool::spawn(std::function<void(std::uint64_t)> task) {
  std::lock_guard<std::mutex> hold(lock_);
  std::uint64_t number = next_task_++;
  queue_.emplace_back(number, std::move(task));
  // A woken thread counts as idle until it has the lock again, so the queue length is compared:
  // with one idle thread and two tasks queued, 1 < 2 starts another.
  if (idle_ < queue_.size() && (max_threads_ == 0 || threads_.size() < max_threads_)) {
    threads_.emplace_back([this] { work(); });
  } else {
    wake_.notify_one();
  }
  return number;
}

size_t TaskPool::queued_tasks() {
  std::lock_guard<std::mutex> hold(lock_);
  return queue_.size();
}

void TaskPool::work() {
  pthread_setname_np(pthread_self(), thread_name_.c_str());
  std::unique_lock<std::mutex> hold(lock_);
  for (;;) {
    ++idle_;
    wake_.wait(hold, [&] { return stopping_ || !queue_.empty(); });
    --idle_;
    if (stopping_) return;
    auto [number, task] = std::move(queue_.front());
    queue_.pop_front();
    hold.unlock();
    task(number);
    // Frees what the task captured before the lock is taken again.
    task = nullptr;
    hold.lock();
  }
}

std::string quoted_message(const std::string& message) {
  std::string quoted = "\"";
  for (unsigned char c : message) {
    switch (c) {
      case '"': quoted += "\\\""; break;
      case '\\': quoted += "\\\\"; break;
      case '\n': quoted += "\\n"; break;
      case '\r': quoted += "\\r"; break;
      case '\t': quoted += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char escaped[12];
          std::snprintf(escaped, sizeof escaped, "\\u{%x}", c);
          quoted += escaped;
        } else {
          quoted += static_cast<char>(c);
        }
    }
  }
  return quoted + "\"";
}

}  // namespace app_core
