#pragma once
// A page of an open document, loaded through the bound library and closed when dropped.

#include <cstdint>
#include <utility>

#include "engine/engine_error.hpp"
#include "engine/pdfium_binding.hpp"

namespace pdf_engine {

class LoadedPage {
 public:
  LoadedPage(const PdfiumCalls& library, FPDF_PAGE page) : library_(&library), page_(page) {}
  LoadedPage(LoadedPage&& other) noexcept
      : library_(other.library_), page_(std::exchange(other.page_, nullptr)) {}
  LoadedPage& operator=(LoadedPage&&) = delete;
  LoadedPage(const LoadedPage&) = delete;
  LoadedPage& operator=(const LoadedPage&) = delete;
  ~LoadedPage() {
    if (page_ != nullptr) library_->FPDF_ClosePage(page_);
  }

  FPDF_PAGE get() const { return page_; }

 private:
  const PdfiumCalls* library_;
  FPDF_PAGE page_;
};

// Loads page `index` (from 0). A number at or past the page count, or a page the library does
// not load, gives the binding's sentence.
EngineResult<LoadedPage> load_document_page(const PdfiumCalls& library, FPDF_DOCUMENT document,
                                            std::uint32_t index);

}  // namespace pdf_engine
