#pragma once
// A bitmap of the PDF library, destroyed when dropped.

#include "engine/pdfium_binding.hpp"

namespace pdf_engine {

class LibraryBitmap {
 public:
  LibraryBitmap(const PdfiumCalls& library, FPDF_BITMAP bitmap) : library_(library), bitmap_(bitmap) {}
  LibraryBitmap(const LibraryBitmap&) = delete;
  LibraryBitmap& operator=(const LibraryBitmap&) = delete;
  ~LibraryBitmap() {
    if (bitmap_ != nullptr) library_.FPDFBitmap_Destroy(bitmap_);
  }
  FPDF_BITMAP get() const { return bitmap_; }

 private:
  const PdfiumCalls& library_;
  FPDF_BITMAP bitmap_;
};

}  // namespace pdf_engine
