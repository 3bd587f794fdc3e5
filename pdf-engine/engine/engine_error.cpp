#include "engine/engine_error.hpp"

#include <cstring>

namespace pdf_engine {

EngineError system_error(int error_number) {
  char buffer[256];
  // GNU strerror_r may return a static string instead of filling the buffer.
  const char* text = strerror_r(error_number, buffer, sizeof buffer);
  return EngineError(std::string(text) + " (os error " + std::to_string(error_number) + ")");
}

std::string error_text(const EngineError& error) {
  std::string text = error.message;
  for (const EngineError* cause = error.cause.get(); cause != nullptr; cause = cause->cause.get()) {
    text += ": ";
    text += cause->message;
  }
  return text;
}

}  // namespace pdf_engine
