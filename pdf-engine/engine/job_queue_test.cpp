/*
 * Checks that jobs run in the order they were sent, that the receiving loop ends once the sender
 * is gone, and that a job dropped unrun breaks the promise it owns.
 */
#include "engine/job_queue.hpp"

#include <gtest/gtest.h>

#include <future>
#include <thread>
#include <vector>

#include "engine/engine_state.hpp"

namespace pdf_engine {
namespace {

TEST(JobQueue, RunsJobsInArrivalOrderAndClosesWhenSendersAreGone) {
  auto [sender, receiver] = make_job_queue();
  std::vector<int> order;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(sender.send(EngineJob([&order, i](EngineState&) { order.push_back(i); })));
  }
  std::thread consumer([&, r = std::move(receiver)]() mutable {
    EngineState state;
    while (auto job = r.next()) job->run(state);
  });
  { JobSender dropped = std::move(sender); }
  // This returns because the sender was destroyed just above, which ends the consumer's loop; it
  // also makes reading order here free of a race.
  consumer.join();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
}

TEST(JobQueue, AJobDroppedUnrunClosesItsReplyChannel) {
  auto [sender, receiver] = make_job_queue();
  std::promise<int> reply;
  std::future<int> answer = reply.get_future();
  ASSERT_TRUE(sender.send(EngineJob([r = std::move(reply)](EngineState&) mutable { r.set_value(1); })));
  { JobReceiver gone = std::move(receiver); }
  // Destroying the receiver destroys the queued lambda and the promise in it with no value set, so
  // get() throws instead of blocking.
  EXPECT_THROW(answer.get(), std::future_error);

  // Once the receiver is gone, sending refuses and drops the job unrun.
  std::promise<int> late;
  std::future<int> late_answer = late.get_future();
  EXPECT_FALSE(sender.send(EngineJob([r = std::move(late)](EngineState&) mutable { r.set_value(2); })));
  EXPECT_THROW(late_answer.get(), std::future_error);
}

}  // namespace
}  // namespace pdf_engine
