#include "engine/engine_operations.hpp"
#include "replace/replace_driver.hpp"

namespace pdf_engine {

ReplaceAttempt default_replace_attempt() {
  return [](EngineState&, AttemptRequest) -> EngineResult<app_core::EditReply> {
    return engine_failure(not_available_sentence);
  };
}

}  // namespace pdf_engine
