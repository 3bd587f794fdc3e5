#pragma once
// The engine's job queue: unbounded, first in first out, any number of senders and one
// receiver. It closes for the receiver when every sender is gone, and refuses new jobs once the
// receiver is gone.

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

namespace pdf_engine {

struct EngineState;

// One command's work for the engine thread: a one-shot callable that owns its values and its
// reply sender, run at most once with the engine state.
class EngineJob {
 public:
  template <class Body>
    requires(!std::is_same_v<std::decay_t<Body>, EngineJob>)
  explicit EngineJob(Body body) : body_(std::make_unique<Model<Body>>(std::move(body))) {}

  void run(EngineState& state) {
    // Whatever the job owns is released as soon as it has run.
    std::unique_ptr<Concept> body = std::move(body_);
    body->run(state);
  }

 private:
  struct Concept {
    virtual ~Concept() = default;
    virtual void run(EngineState& state) = 0;
  };
  template <class Body>
  struct Model final : Concept {
    explicit Model(Body b) : body(std::move(b)) {}
    void run(EngineState& state) override { body(state); }
    Body body;
  };
  std::unique_ptr<Concept> body_;
};

namespace detail {
struct JobQueueState {
  std::mutex lock;
  std::condition_variable arrived;
  std::deque<EngineJob> jobs;
  size_t senders = 0;
  bool receiver_alive = true;
};
}  // namespace detail

class JobSender {
 public:
  explicit JobSender(std::shared_ptr<detail::JobQueueState> state);
  JobSender(const JobSender& other);
  JobSender(JobSender&& other) noexcept;
  JobSender& operator=(const JobSender&) = delete;
  JobSender& operator=(JobSender&&) = delete;
  ~JobSender();

  // Never waits. False when the receiver is gone; the job is then dropped unrun.
  bool send(EngineJob job) const;

 private:
  std::shared_ptr<detail::JobQueueState> state_;
};

class JobReceiver {
 public:
  explicit JobReceiver(std::shared_ptr<detail::JobQueueState> state);
  JobReceiver(JobReceiver&& other) noexcept = default;
  JobReceiver(const JobReceiver&) = delete;
  ~JobReceiver();

  // The next job, waiting while the queue is empty; nothing once every sender is gone.
  std::optional<EngineJob> next();

 private:
  std::shared_ptr<detail::JobQueueState> state_;
};

std::pair<JobSender, JobReceiver> make_job_queue();

}  // namespace pdf_engine
