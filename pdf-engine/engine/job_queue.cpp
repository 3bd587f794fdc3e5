/*
 * Hands jobs from sending threads to one receiving thread through a shared JobQueueState, whose
 * mutex guards the deque, the sender count and the receiver flag. A sender counts itself in when
 * made or copied and out when destroyed; next() sleeps until a job arrives or that count reaches
 * zero. Jobs still queued when the last sender goes are delivered before next() answers nothing.
 */
#include "engine/job_queue.hpp"

namespace pdf_engine {

JobSender::JobSender(std::shared_ptr<detail::JobQueueState> state) : state_(std::move(state)) {
  std::lock_guard<std::mutex> hold(state_->lock);
  ++state_->senders;
}

JobSender::JobSender(const JobSender& other) : JobSender(other.state_) {}

// The count stays as it is: the source is left with a null state_, which its destructor skips, so
// it must not send again.
JobSender::JobSender(JobSender&& other) noexcept : state_(std::move(other.state_)) {}

JobSender::~JobSender() {
  if (!state_) return;
  bool last;
  {
    std::lock_guard<std::mutex> hold(state_->lock);
    last = --state_->senders == 0;
  }
  // Without this wake-up a receiver asleep on an empty queue would not notice that the count
  // reached zero.
  if (last) state_->arrived.notify_all();
}

bool JobSender::send(EngineJob job) const {
  {
    std::lock_guard<std::mutex> hold(state_->lock);
    if (state_->receiver_alive) {
      state_->jobs.push_back(std::move(job));
      state_->arrived.notify_one();
      return true;
    }
  }
  // The job is dropped here, outside the lock: that releases its guard and its reply channel.
  return false;
}

JobReceiver::JobReceiver(std::shared_ptr<detail::JobQueueState> state) : state_(std::move(state)) {}

JobReceiver::~JobReceiver() {
  if (!state_) return;
  std::deque<EngineJob> unrun;
  {
    std::lock_guard<std::mutex> hold(state_->lock);
    state_->receiver_alive = false;
    unrun.swap(state_->jobs);
  }
  // Dropping the queued jobs outside the lock closes their reply channels.
}

std::optional<EngineJob> JobReceiver::next() {
  std::unique_lock<std::mutex> hold(state_->lock);
  state_->arrived.wait(hold, [&] { return !state_->jobs.empty() || state_->senders == 0; });
  if (state_->jobs.empty()) return std::nullopt;
  EngineJob job = std::move(state_->jobs.front());
  state_->jobs.pop_front();
  return job;
}

std::pair<JobSender, JobReceiver> make_job_queue() {
  auto state = std::make_shared<detail::JobQueueState>();
  return {JobSender(state), JobReceiver(state)};
}

}  // namespace pdf_engine
