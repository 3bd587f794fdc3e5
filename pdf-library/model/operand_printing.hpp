#pragma once
// Content operands kept as the text they were written with (a dash array, a marked-content
// property list), printed into a buffer of our own so that a failure halfway loses nothing.

#include <cstddef>

extern "C" {
#include <mupdf/pdf.h>
}

namespace folvane_pdf::model {

// The operand's text in a buffer for the caller to fz_free (null when there is no operand or it
// cannot be printed; `length` is then 0). Never throws.
char* print_obj(fz_context* ctx, pdf_obj* obj, size_t* length);

}  // namespace folvane_pdf::model
