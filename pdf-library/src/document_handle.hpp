// FPDF_DOCUMENT: one open PDF.
//
// Ownership:
// - The handle owns the pdf_document and its form environment record while one is open. The
//   file bytes the document reads lazily through `stream` are its own copy when loaded by
//   FPDF_LoadMemDocument64, and the caller's buffer, read where it lies, when loaded by
//   FPDF_LoadMemDocument (the caller keeps it unchanged until the document is closed).
// - It does not own page handles: FPDF_ClosePage frees those. It keeps a list of the open ones
//   so that deleting a page can invalidate its handle and closing the document can orphan them
//   (an orphaned or deleted page handle refuses every call except FPDF_ClosePage).
#pragma once

#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "library_context.hpp"
#include "pdfium_interface.h"

extern "C" {
#include <mupdf/pdf.h>
}

namespace folvane_pdf {

struct PageHandle;
struct FormHandle;

// Page index to page object and back (page_map.hpp): empty when the tree does not map cleanly.
struct PageMapState {
  bool tried = false;                   // built (or found unmappable) since the tree last changed
  std::vector<int> numbers;             // object number of each page, in order
  std::vector<int> generations;         // and its generation
  std::unordered_map<int, int> index_of;
};

struct DocumentHandle {
  fz_context* ctx = nullptr;
  pdf_document* doc = nullptr;
  fz_stream* stream = nullptr;          // memory stream over `bytes` (nullptr for new documents)
  std::span<const unsigned char> bytes;   // the loaded file, unchanged while `doc` lives
  std::vector<unsigned char> owned_bytes; // what `bytes` views when the handle keeps a copy

  // Opened only with the user password: saving writes it without encryption so the saved
  // bytes reload without a password. A document that opened with no password (empty user
  // password) keeps its encryption on save.
  bool needed_user_password = false;

  PageMapState page_map;                // see page_map.hpp

  // Subsets of installed fonts by the installed font they were cut from: object numbers, found
  // by one look through the objects on first need and kept up by new ones (subset_fonts.cpp).
  bool subset_fonts_scanned = false;
  std::unordered_map<std::string, int> subset_fonts;

  // What opening had to mend: the pages read only in part (indices at opening), the page-tree
  // entries that named no readable page and were left out, and the pages found cut off from a
  // damaged tree.
  std::vector<int> pages_kept_in_part;
  int pages_left_out = 0;
  int pages_found_outside_tree = 0;

  FormHandle* form = nullptr;           // the open form environment, if any (not owned)
  std::vector<PageHandle*> open_pages;  // registered by FPDF_LoadPage / FPDFPage_New

  void forget_page(PageHandle* page);
};

inline DocumentHandle* from_handle(FPDF_DOCUMENT document) {
  return reinterpret_cast<DocumentHandle*>(document);
}
inline FPDF_DOCUMENT to_handle(DocumentHandle* document) {
  return reinterpret_cast<FPDF_DOCUMENT>(document);
}

}  // namespace folvane_pdf
