#pragma once
// The error value of every engine operation: one sentence for the user over an optional
// chain of causes (typically a system error).

#include <memory>
#include <string>

#include "records/expected.hpp"

namespace pdf_engine {

struct EngineError {
  std::string message;
  std::shared_ptr<const EngineError> cause;

  EngineError() = default;
  explicit EngineError(std::string message_text) : message(std::move(message_text)) {}
  EngineError(std::string message_text, EngineError cause_error)
      : message(std::move(message_text)),
        cause(std::make_shared<const EngineError>(std::move(cause_error))) {}
};

// A system error as a cause: the system's message then " (os error N)".
EngineError system_error(int error_number);

// The one line the user sees: the message, then ": " and each cause from the outermost inward.
std::string error_text(const EngineError& error);

template <class T>
using EngineResult = app_core::Expected<T, EngineError>;

inline app_core::Unexpected<EngineError> engine_failure(std::string message) {
  return {EngineError(std::move(message))};
}

inline app_core::Unexpected<EngineError> engine_failure(std::string message, EngineError cause) {
  return {EngineError(std::move(message), std::move(cause))};
}

}  // namespace pdf_engine
