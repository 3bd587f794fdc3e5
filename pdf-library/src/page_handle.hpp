// FPDF_PAGE: one page of an open document.
//
// - A page is identified by its page dictionary (`page_obj`, kept), never by its index: moving,
//   importing or deleting other pages leaves the handle pointing at the same page. The current
//   index is pdf_lookup_page_number(ctx, doc, page_obj).
// - The handle is invalid (`usable()` false) after FPDFPage_Delete removed its page, and after
//   its document was closed. Every call on an invalid handle fails quietly (false / 0 / nothing);
//   FPDF_ClosePage still frees it.
// - No pdf_page (fz_page) is held across library calls: code that needs one loads it with
//   load_pdf_page() and drops it before returning. MuPDF caches open pages by index, so a page
//   kept open while the page tree changes would be found under a stale index.
// - Rendering and text extraction read the page's content streams as they are in the document.
//   A page model that was changed but not written back with FPDFPage_GenerateContent renders
//   as before; FPDF_ClosePage drops the model without writing it.
// - `model` belongs to the page-object code: made lazily by it, destroyed with the handle
//   through the deleter it set.
#pragma once

#include <memory>

#include "document_handle.hpp"

namespace folvane_pdf {

class PageModel;  // the page-object model (model/)
using PageModelPtr = std::unique_ptr<PageModel, void (*)(PageModel*)>;

struct PageHandle {
  DocumentHandle* document = nullptr;  // nullptr once the document was closed
  pdf_obj* page_obj = nullptr;         // kept reference to the page dictionary
  bool deleted = false;                // FPDFPage_Delete removed this page
  PageModelPtr model{nullptr, nullptr};

  bool usable() const { return document != nullptr && !deleted && page_obj != nullptr; }
  fz_context* ctx() const { return document ? document->ctx : nullptr; }
  pdf_document* doc() const { return document ? document->doc : nullptr; }
};

inline PageHandle* from_handle(FPDF_PAGE page) { return reinterpret_cast<PageHandle*>(page); }
inline FPDF_PAGE to_handle(PageHandle* page) { return reinterpret_cast<FPDF_PAGE>(page); }

// The page's current index in its document; -1 when it is no longer in the page tree.
// Throws MuPDF errors: call inside guarded_call.
int current_page_index(const PageHandle& page);

// Loads the pdf_page of the handle's page. Throws MuPDF errors; the caller drops it
// (fz_drop_page) before returning to its caller.
pdf_page* load_pdf_page(const PageHandle& page);

}  // namespace folvane_pdf
