// An inline image written again: MuPDF's own bytes for it, or an image XObject where those bytes
// would not read back the same in other readers. Every function catches MuPDF's errors itself.
#pragma once

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

namespace folvane_pdf::model {

// The bytes MuPDF's own operator writer gives for an inline image; null when it cannot write it.
fz_buffer* inline_image_bytes(fz_context* ctx, fz_image* image, const char* colorspace);

// Data that written again inline would lose its filter, be empty or be cut short.
bool inline_data_unwritable(fz_context* ctx, fz_image* image);

// Fax data, which other readers read past the end of when it stands inline.
bool fax_data(fz_context* ctx, fz_image* image);

// The image as an XObject of the document; null when MuPDF cannot add it.
pdf_obj* add_image_xobject(fz_context* ctx, pdf_document* doc, fz_image* image);

}  // namespace folvane_pdf::model
