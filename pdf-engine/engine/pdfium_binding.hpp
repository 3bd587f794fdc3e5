#pragma once
// The process-wide binding of the PDF library: loaded once by its full path, every function of
// FOLVANE_PDFIUM_FUNCTIONS resolved up front, and every single call made under one lock.

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "pdfium_interface.h"
#include "records/expected.hpp"

namespace pdf_engine {

struct PdfiumFunctions {
#define FOLVANE_PDFIUM_POINTER(ret, name, params) decltype(&::name) name = nullptr;
  FOLVANE_PDFIUM_FUNCTIONS(FOLVANE_PDFIUM_POINTER)
#undef FOLVANE_PDFIUM_POINTER
};

// A loaded library file with its resolved functions; unloads the file when dropped unless it
// has been bound for the process.
class LoadedPdfium {
 public:
  LoadedPdfium(void* handle, PdfiumFunctions functions);
  LoadedPdfium(LoadedPdfium&& other) noexcept;
  LoadedPdfium& operator=(LoadedPdfium&&) = delete;
  ~LoadedPdfium();
  const PdfiumFunctions& functions() const { return functions_; }
  void* release_handle();

 private:
  void* handle_;
  PdfiumFunctions functions_;
};

// Loads the file and resolves every function; fails with a description naming the file's
// loader error or the first missing function.
app_core::Expected<LoadedPdfium, std::string> load_pdfium(const std::filesystem::path& library);

// The one lock every call into the library passes.
std::mutex& pdfium_lock();

// Calls through the bound table, each under the library lock for that call only.
class PdfiumCalls {
 public:
  explicit PdfiumCalls(const PdfiumFunctions& table) : table_(&table) {}
#define FOLVANE_PDFIUM_LOCKED_CALL(ret, name, params)            \
  template <class... Args>                                       \
  ret name(Args&&... args) const {                               \
    std::lock_guard<std::mutex> hold(pdfium_lock());             \
    return table_->name(std::forward<Args>(args)...);            \
  }
  FOLVANE_PDFIUM_FUNCTIONS(FOLVANE_PDFIUM_LOCKED_CALL)
#undef FOLVANE_PDFIUM_LOCKED_CALL

 private:
  const PdfiumFunctions* table_;
};

// Binds the library for the whole process: loads it, stores its table in the process-wide cell
// and initialises it once. Fails with a description when the file cannot be loaded, lacks a
// function, or a library is bound already.
app_core::Expected<void, std::string> bind_pdfium(const std::filesystem::path& library);

// Whether the process-wide cell is set.
bool pdfium_bound();

// The bound library's calls. Only valid once bind_pdfium has succeeded.
const PdfiumCalls& pdfium();

}  // namespace pdf_engine
