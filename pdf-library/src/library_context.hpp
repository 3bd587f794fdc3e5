// The library's one MuPDF context and PDFium's "last error".
//
// Threading: the engine calls the library from one thread at a time (under its own lock); tests
// may use any single thread. One fz_context serves every call, so two threads must never call
// into the library at the same moment. The last error is per thread, as callers read it right
// after the failing call on the same thread.
#pragma once

extern "C" {
#include <mupdf/fitz.h>
}

namespace folvane_pdf {

// The shared context, made on first use (FPDF_InitLibrary makes it early); nullptr only when
// MuPDF cannot allocate one.
fz_context* library_context();

// Drops the context and everything it caches; the next library_context() makes a new one.
void destroy_library_context();

// PDFium's error codes (FPDF_ERR_*) for FPDF_GetLastError.
void set_last_error(unsigned long code);
unsigned long last_error();

}  // namespace folvane_pdf
