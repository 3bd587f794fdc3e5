// The bridge between MuPDF's longjmp errors and C++.
//
// Rules for every call into MuPDF:
// - It runs inside guarded_call's body (or an explicit fz_try/fz_catch). The body holds only raw
//   pointers and plain data: no C++ object with a destructor may live between the try and a
//   MuPDF call, because a MuPDF error jumps over it. Prepare strings and vectors before the call,
//   convert results after it.
// - The body must not throw C++ exceptions (MuPDF's try stack would be left unbalanced); mark it
//   noexcept when in doubt.
// - Anything the body acquires (fz_pixmap, fz_device, pdf_page, ...) is released in the body on
//   success; on failure, pointers the cleanup needs are kept in variables declared outside the
//   body and released after guarded_call returns false (fz_drop_* accept nullptr).
// - Callbacks that MuPDF calls into our code (pdf_processor ops, fz_output writers) catch every
//   C++ exception and call fz_throw only after all their C++ objects are destroyed.
#pragma once

#include <string>

#include "library_context.hpp"
#include "pdfium_interface.h"

namespace folvane_pdf {

// What went wrong in the last failed guarded_call on this thread.
struct MupdfFailure {
  int code = 0;         // FZ_ERROR_* of the caught error
  std::string message;  // fz_caught_message, copied after the try frame is gone
};

const MupdfFailure& last_mupdf_failure();
void remember_mupdf_failure(int code, const char* message);

// Runs body() inside fz_try. Returns false when MuPDF threw; the failure is then remembered
// (last_mupdf_failure) and the library's last error is set to `error_code_on_failure`.
template <class Body>
bool guarded_call(fz_context* ctx, Body&& body, unsigned long error_code_on_failure = 1) {
  bool failed = false;
  fz_try(ctx) { body(); }
  fz_catch(ctx) {
    failed = true;
    remember_mupdf_failure(fz_caught(ctx), fz_caught_message(ctx));
    // Running out of memory is the memory cap speaking (library_context.cpp), whatever the call.
    set_last_error(fz_caught(ctx) == FZ_ERROR_MEMORY ? FPDF_ERR_MEMORY_BUDGET : error_code_on_failure);
  }
  return !failed;
}

}  // namespace folvane_pdf

namespace folvane_pdf {

// Wraps an exported function's body: a C++ exception (allocation failure) becomes the
// unspecified last error and `on_failure`, never an exception crossing the C interface.
template <class Result, class Body>
Result api_call(Result on_failure, Body&& body) noexcept {
  try {
    return body();
  } catch (...) {
    set_last_error(1);
    return on_failure;
  }
}

template <class Body>
void api_call_void(Body&& body) noexcept {
  try {
    body();
  } catch (...) {
    set_last_error(1);
  }
}

}  // namespace folvane_pdf
