/*
 * Loads the PDF library with dlopen, fills a table with a pointer for each listed function and
 * publishes it to the process through an atomic pointer. bind_pdfium has to succeed before
 * pdfium() is called, since that dereferences the published pointer. Until release_handle() is
 * called, a LoadedPdfium owns the dlopen handle and unloads the file when dropped.
 */
#include "engine/pdfium_binding.hpp"

#include <dlfcn.h>

#include <atomic>

namespace pdf_engine {

LoadedPdfium::LoadedPdfium(void* handle, PdfiumFunctions functions)
    : handle_(handle), functions_(functions) {}

LoadedPdfium::LoadedPdfium(LoadedPdfium&& other) noexcept
    : handle_(other.handle_), functions_(other.functions_) {
  other.handle_ = nullptr;
}

LoadedPdfium::~LoadedPdfium() {
  if (handle_ != nullptr) dlclose(handle_);
}

void* LoadedPdfium::release_handle() {
  void* handle = handle_;
  handle_ = nullptr;
  return handle;
}

app_core::Expected<LoadedPdfium, std::string> load_pdfium(const std::filesystem::path& library) {
  // dlerror's text is per thread; clear it so the message read below is this call's.
  dlerror();
  // RTLD_NOW makes unresolved symbols fail here and not at some later call; RTLD_LOCAL keeps the
  // library's symbols out of the lookups of libraries loaded afterwards.
  void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* reason = dlerror();
    return app_core::unexpected(std::string("the library could not be loaded (") +
                                (reason != nullptr ? reason : "unknown reason") + ")");
  }
  // Owns the handle during the lookups below, so that the macro's early return for a missing
  // function unloads the file.
  LoadedPdfium loaded(handle, PdfiumFunctions{});
  PdfiumFunctions functions;
#define FOLVANE_PDFIUM_RESOLVE(ret, name, params)                                      \
  functions.name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name));          \
  if (functions.name == nullptr) {                                                     \
    return app_core::unexpected(std::string("the library lacks the function " #name)); \
  }
  FOLVANE_PDFIUM_FUNCTIONS(FOLVANE_PDFIUM_RESOLVE)
#undef FOLVANE_PDFIUM_RESOLVE
  return LoadedPdfium(loaded.release_handle(), functions);
}

std::mutex& pdfium_lock() {
  static std::mutex lock;
  return lock;
}

namespace {

// Binding threads take turns on setting; readers only load the atomic pointer and take no lock.
struct BoundCell {
  std::mutex setting;
  std::atomic<const PdfiumCalls*> calls{nullptr};
};

BoundCell& bound_cell() {
  static BoundCell cell;
  return cell;
}

}  // namespace

app_core::Expected<void, std::string> bind_pdfium(const std::filesystem::path& library) {
  BoundCell& cell = bound_cell();
  // Spares loading the file when a library is bound already. Two threads can both get past this
  // point, so the test is repeated under the lock.
  if (cell.calls.load() != nullptr) {
    return app_core::unexpected(std::string("a PDF library is bound in this process already"));
  }
  auto loaded = load_pdfium(library);
  if (!loaded) return app_core::unexpected(std::move(loaded).error());
  std::lock_guard<std::mutex> hold(cell.setting);
  if (cell.calls.load() != nullptr) {
    // Someone else bound one meanwhile: theirs stays, ours is unloaded.
    return {};
  }
  // Bound for the life of the process: never unloaded, never destroyed.
  auto* table = new PdfiumFunctions(loaded->functions());
  // Otherwise the end of this function would unload the code that the table points to.
  loaded->release_handle();
  auto* calls = new PdfiumCalls(*table);
  calls->FPDF_InitLibrary();
  // Stored last, so a thread that sees the pointer set finds a complete table and an initialised
  // library.
  cell.calls.store(calls);
  return {};
}

bool pdfium_bound() { return bound_cell().calls.load() != nullptr; }

const PdfiumCalls& pdfium() { return *bound_cell().calls.load(); }

}  // namespace pdf_engine
