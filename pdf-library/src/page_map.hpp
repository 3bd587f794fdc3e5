// The page map of a document: page index to page object and back. Without it MuPDF finds a
// page by index, and the index of a page, by walking the page tree from its start, which makes
// anything done to every page of a long document quadratic.
//
// The map is built by one walk of the tree when first needed and dropped by every change of
// the tree (PageTreeChange), so the next lookup builds it again. A tree that does not map
// cleanly (a cycle, a /Count that disagrees with the pages below it, a page written inline)
// gets no map: lookups then walk the tree through MuPDF as before, with its answers.
#pragma once

#include "document_handle.hpp"

namespace folvane_pdf {

// The page at `index` as the page tree refers to it (an indirect reference, kept: the caller
// drops it). Throws MuPDF errors: call inside guarded_call.
pdf_obj* keep_page_at(DocumentHandle& document, int index);

// The index of a page object (a reference or the dictionary itself), -1 when it is not in the
// page tree. Throws MuPDF errors: call inside guarded_call.
int index_of_page(DocumentHandle& document, pdf_obj* page_obj);

// Drops the map for the life of a change of the page tree. Lives outside guarded_call.
class PageTreeChange {
 public:
  explicit PageTreeChange(DocumentHandle& document) noexcept : document_(document) { forget(); }
  ~PageTreeChange() { forget(); }
  PageTreeChange(const PageTreeChange&) = delete;
  PageTreeChange& operator=(const PageTreeChange&) = delete;

 private:
  void forget() noexcept;
  DocumentHandle& document_;
};

}  // namespace folvane_pdf
