// Pages that damage cut off from the page tree. Plain MuPDF code: call it inside the caller's
// guarded_call, so nothing here owns a C++ object.
#pragma once

extern "C" {
#include <mupdf/pdf.h>
}

namespace folvane_pdf {

// A page object is cut off when the way up its /Parent links ends at an object that is missing or
// no tree node (no dictionary, or one without a /Kids list), every step below it listed among its
// parent's kids: a lost tree node, not a page some edit took out of a sound tree (that page's
// parent still stands and no longer lists it). Each cut-off branch is named by its top (the page
// itself, or the highest node that still stands) and by the object where the way up was cut.
struct CutOffPages {
  int count = 0;
  int* cut = nullptr;  // where the way up ends, per branch
  pdf_obj* tops = nullptr;  // the branches' top objects: an array of references
  // The page count and first page the file's linearization dictionary gives, 0 when it has none.
  int linearized_pages = 0;
  int linearized_first = 0;
};

// Looks through every object of the table once for cut-off pages, skipping objects the page
// tree already reached (`reached[num]` set, `reached_length` flags). Branches come in reading
// order as far as the file tells it: the linearized first page's first, the others by object
// number, as producers number pages. Free it with drop_cut_off_pages.
void find_cut_off_pages(fz_context* ctx, pdf_document* doc, const unsigned char* reached, int reached_length,
                        CutOffPages* found);
void drop_cut_off_pages(fz_context* ctx, CutOffPages* found);

}  // namespace folvane_pdf
