// Mending damaged documents so that what other readers can read is never lost and what we write
// is always a well-formed file.
//
// Both functions call MuPDF and may throw through it: call them inside guarded_call.
#pragma once

#include <cstddef>

extern "C" {
#include <mupdf/pdf.h>
}

namespace folvane_pdf {

// Makes the page tree hold exactly the pages that exist. A tree whose kids point at missing
// objects, or a file with any object that is not where its table entry says, first gets its
// cross-reference table rebuilt from the file `bytes` (once per document, as other readers do,
// objects the rebuild hid included: hidden_objects.hpp), so a page whose table entry alone is
// damaged is found again, and no later rebuild (MuPDF makes one
// when it first reads a misplaced object) can drop the document's changes. A tree that
// is still inconsistent (missing or non-dictionary kids, loops, a page reached twice, /Count
// values that do not match) is replaced by one flat list of the pages found, in reading order,
// each keeping the attributes it inherited. Pages a lost tree node cut off from the tree stand
// where that node stood (all of them, in object order, when the tree gives no page at all). Page counts then come from the pages that exist,
// never from a /Count the file claims.
//
// `report` (when given) learns what could not be read whole: the page objects salvaged in part
// (page_salvage.hpp) and the page-tree entries that named no readable page.
struct MendReport {
  static constexpr int kMaxListed = 64;
  int salvaged[kMaxListed] = {};  // object numbers of the pages kept in part
  int salvaged_count = 0;
  int unreadable = 0;  // kids that name no object that reads as a page or tree node
  int found_outside = 0;  // pages found cut off from a damaged tree (cut_off_pages.hpp)
};
void mend_page_tree(fz_context* ctx, pdf_document* doc, const unsigned char* bytes, size_t size,
                    MendReport* report = nullptr);

// Gives every stream whose /Length is a reference to something other than a number (itself,
// another stream) a direct length: the distance to its "endstream", as other readers find it.
// The garbage-collecting writer recurses without end on such streams.
void mend_stream_lengths(fz_context* ctx, pdf_document* doc, const unsigned char* file_bytes,
                         size_t file_size);

// Whether a file just written reads back whole: it opens without repair, its page tree is
// consistent and holds `expected_pages` pages. A file that does not is never handed out.
bool written_file_is_sound(fz_context* ctx, fz_buffer* written, int expected_pages);

}  // namespace folvane_pdf
