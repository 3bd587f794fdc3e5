#include "library_context.hpp"

#include "budgets.hpp"
#include "guarded_call.hpp"
#include "pdfium_interface.h"

namespace folvane_pdf {
namespace {

fz_context* g_context = nullptr;
thread_local unsigned long t_last_error = FPDF_ERR_SUCCESS;
thread_local MupdfFailure t_last_failure;

// MuPDF reports repairs and recoverable problems as warnings on stderr; the library's callers
// learn about failures through return values and FPDF_GetLastError instead.
void ignore_message(void*, const char*) {}

}  // namespace

fz_context* library_context() {
  if (g_context == nullptr) {
    // Every allocation counts against the memory cap, so no document can take the machine's
    // memory (budgets.hpp).
    g_context = fz_new_context(capped_allocator(), nullptr, FZ_STORE_DEFAULT);
    if (g_context != nullptr) {
      fz_set_warning_callback(g_context, ignore_message, nullptr);
      fz_set_error_callback(g_context, ignore_message, nullptr);
    }
  }
  return g_context;
}

void destroy_library_context() {
  if (g_context != nullptr) {
    fz_drop_context(g_context);
    g_context = nullptr;
  }
}

void set_last_error(unsigned long code) { t_last_error = code; }
unsigned long last_error() { return t_last_error; }

const MupdfFailure& last_mupdf_failure() { return t_last_failure; }

void remember_mupdf_failure(int code, const char* message) {
  t_last_failure.code = code;
  t_last_failure.message = message != nullptr ? message : "";
}

}  // namespace folvane_pdf

extern "C" {

void FPDF_InitLibrary(void) { folvane_pdf::library_context(); }

// Open documents keep their own pointer to the context; callers close them first, as PDFium
// requires.
void FPDF_DestroyLibrary(void) { folvane_pdf::destroy_library_context(); }

unsigned long FPDF_GetLastError(void) { return folvane_pdf::last_error(); }

}
