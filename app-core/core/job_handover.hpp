#pragma once
// Hands one document command to the engine thread and waits for its answer.

#include <exception>
#include <future>
#include <string>
#include <utility>

#include "core/change_guard.hpp"
#include "engine/engine_error.hpp"
#include "engine/engine_handle.hpp"
#include "engine/engine_state.hpp"
#include "engine/engine_thread.hpp"
#include "engine/log_target.hpp"

namespace app_core {

inline constexpr const char* engine_stopped_sentence = "The PDF engine stopped.";

namespace detail {

// Runs an operation; a fault inside it becomes a sentence rather than ending the engine thread.
template <class T, class Body>
pdf_engine::EngineResult<T> run_caught(Body& body, pdf_engine::EngineState& state, bool& faulted) {
  try {
    return body(state);
  } catch (const std::exception& fault) {
    faulted = true;
    pdf_engine::log_target("pdf_engine::editor")->warn("A PDF engine job failed: {}", fault.what());
    return pdf_engine::engine_failure(std::string("The PDF engine could not finish this: ") + fault.what());
  } catch (...) {
    faulted = true;
    pdf_engine::log_target("pdf_engine::editor")->warn("A PDF engine job failed.");
    return pdf_engine::engine_failure("The PDF engine could not finish this.");
  }
}

template <class T>
pdf_engine::EngineResult<T> send_and_wait(pdf_engine::EngineHandle& engine,
                                          const pdf_engine::JobSender& sender,
                                          pdf_engine::EngineJob job,
                                          std::future<pdf_engine::EngineResult<T>> answer) {
  if (!sender.send(std::move(job))) return pdf_engine::engine_failure(engine_stopped_sentence);
  try {
    return answer.get();
  } catch (const std::future_error&) {
    return pdf_engine::engine_failure(engine_stopped_sentence);
  }
}

}  // namespace detail

// A command that changes no document: body(EngineState&) -> EngineResult<T> runs on the
// engine thread; its result, or the reason it could not run, comes back.
template <class T, class Body>
pdf_engine::EngineResult<T> run_job(pdf_engine::EngineHandle& engine, Body body) {
  auto sender = pdf_engine::start_engine(engine);
  if (!sender) return pdf_engine::engine_failure(std::move(sender).error());
  std::promise<pdf_engine::EngineResult<T>> reply;
  auto answer = reply.get_future();
  pdf_engine::EngineJob job([body = std::move(body), reply = std::move(reply)](
                                pdf_engine::EngineState& state) mutable {
    bool faulted = false;
    reply.set_value(detail::run_caught<T>(body, state, faulted));
  });
  return detail::send_and_wait<T>(engine, *sender, std::move(job), std::move(answer));
}

// A command that changes a document: as run_job, with a ChangeGuard made before the engine is
// started. The job recounts the unsaved documents and releases the guard before it answers.
template <class T, class Body>
pdf_engine::EngineResult<T> run_changing_job(pdf_engine::EngineHandle& engine, Body body) {
  ChangeGuard guard(engine.unsaved, engine.changing);
  auto sender = pdf_engine::start_engine(engine);
  if (!sender) return pdf_engine::engine_failure(std::move(sender).error());
  std::promise<pdf_engine::EngineResult<T>> reply;
  auto answer = reply.get_future();
  pdf_engine::EngineJob job([body = std::move(body), guard = std::move(guard),
                             reply = std::move(reply)](pdf_engine::EngineState& state) mutable {
    bool faulted = false;
    pdf_engine::EngineResult<T> result = detail::run_caught<T>(body, state, faulted);
    // A faulted operation leaves `unsaved` to the engine loop's own recount.
    if (!faulted) guard.publish_unsaved(pdf_engine::count_unsaved_documents(state));
    guard.release();
    reply.set_value(std::move(result));
  });
  return detail::send_and_wait<T>(engine, *sender, std::move(job), std::move(answer));
}

}  // namespace app_core
