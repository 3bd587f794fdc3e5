#pragma once
// The error value of every engine operation: one sentence for the user over an optional
// chain of causes (typically a system error), and the sentences of the PDF library's failures.

#include <filesystem>
#include <memory>
#include <string>
#include <variant>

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

// The answer of an operation asked for while the engine holds no PDF library.
inline constexpr const char* kEngineNotRunningSentence = "The PDF engine is not running.";

// The answers of a save or an export given an empty path or folder, before anything is written
// (an empty path names no file; the system's own reason for it names none either).
inline constexpr const char* kNoFileNameSentence = "Choose a file name first.";
inline constexpr const char* kNoFolderSentence = "Choose a folder first.";

template <class T>
using EngineResult = app_core::Expected<T, EngineError>;

inline app_core::Unexpected<EngineError> engine_failure(std::string message) {
  return {EngineError(std::move(message))};
}

inline app_core::Unexpected<EngineError> engine_failure(std::string message, EngineError cause) {
  return {EngineError(std::move(message), std::move(cause))};
}

inline app_core::Unexpected<EngineError> engine_failure(EngineError error) {
  return {std::move(error)};
}

// A failure of the PDF library: either the code FPDF_GetLastError gave after a failed load, or
// a failure of the binding itself with its own description.
struct LibraryErrorCode {
  unsigned long code = 1;
};
struct BindingFailure {
  std::string description;
};
using LibraryError = std::variant<LibraryErrorCode, BindingFailure>;

// Codes outside 1..6 (0 included) count as 1, "unspecified".
LibraryError library_error_from_code(unsigned long code);

EngineError pdf_error_message(const LibraryError& error);
// For a document the user opens: a password that was given and did not open it gets its own
// sentence. An empty password counts as none.
EngineError open_error_message(bool password_given, const LibraryError& error);

// The path as the user sees it: UTF-8, with bytes that are not valid UTF-8 shown as U+FFFD.
std::string path_display_text(const std::filesystem::path& path);

// Failed system operations on a path, each naming the path and carrying the system error.
EngineError read_error(const std::filesystem::path& path, int error_number);
EngineError write_error(const std::filesystem::path& path, int error_number);
EngineError create_error(const std::filesystem::path& path, int error_number);
EngineError read_undo_step_error(const std::filesystem::path& path, int error_number);
EngineError put_in_place_error(const std::filesystem::path& path, int error_number);

// Picture codec failures: the codec's text goes inside the sentence, with no cause.
EngineError picture_read_message(const std::filesystem::path& path, const std::string& codec_text);
EngineError file_write_message(const std::filesystem::path& path, const std::string& codec_text);

}  // namespace pdf_engine
