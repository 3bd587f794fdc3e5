// Salvaging a page object that MuPDF cannot read whole, from the file's own bytes. Plain MuPDF
// code: call it inside the caller's guarded_call, so nothing here owns a C++ object.
#pragma once

extern "C" {
#include <mupdf/pdf.h>
}

namespace folvane_pdf {

// Replaces page object `num` by what can be read of it, and says whether it did:
// - a page holding a value nested deeper than MuPDF's parser reads (it gives up near 245 levels,
//   where other readers read 500) keeps every other entry, the nested ones left out;
// - a page holding something other than a name where a key should stand (a flipped byte turned a
//   comment into a stray word), or a stray word where a value should (a digit turned into a
//   control character), keeps every other entry;
// - a page whose dictionary breaks off into garbage (a damaged chunk of the file) keeps the
//   longest run of whole entries from its start that parses, as other readers show it.
// Whatever dictionary reads is kept: the tree lists the object as a page, whatever its damaged
// /Type now says.
bool salvage_page(fz_context* ctx, pdf_document* doc, int num);

}  // namespace folvane_pdf
