/*
 * Ties a library document's lifetime to its bytes, form environment and fonts. Moves take the raw
 * handles and null them in the source, so close(), which the destructor and move assignment share,
 * closes a document once.
 */
#include "engine/pdf_document.hpp"

#include <utility>

#include "engine/pdfium_binding.hpp"

namespace pdf_engine {

PdfDocument::PdfDocument(std::vector<unsigned char> bytes, FPDF_DOCUMENT handle)
    : bytes_(std::move(bytes)), handle_(handle) {}

// Moving a vector hands over its buffer, so the bytes stay at the address the library reads from.
PdfDocument::PdfDocument(PdfDocument&& other) noexcept
    : bytes_(std::move(other.bytes_)),
      handle_(std::exchange(other.handle_, nullptr)),
      form_(std::exchange(other.form_, nullptr)),
      form_info_(std::move(other.form_info_)),
      fonts_(std::move(other.fonts_)) {}

PdfDocument& PdfDocument::operator=(PdfDocument&& other) noexcept {
  if (this != &other) {
    close();
    bytes_ = std::move(other.bytes_);
    handle_ = std::exchange(other.handle_, nullptr);
    form_ = std::exchange(other.form_, nullptr);
    form_info_ = std::move(other.form_info_);
    fonts_ = std::move(other.fonts_);
  }
  return *this;
}

PdfDocument::~PdfDocument() { close(); }

void PdfDocument::keep_form(FPDF_FORMHANDLE form, std::unique_ptr<FPDF_FORMFILLINFO> info) {
  // An earlier environment has to end before form_info_, the record it was made with, is freed
  // below.
  if (form_ != nullptr && pdfium_bound()) pdfium().FPDFDOC_ExitFormFillEnvironment(form_);
  form_ = form;
  form_info_ = std::move(info);
}

void PdfDocument::keep_font(FPDF_FONT font) {
  if (font != nullptr) fonts_.push_back(font);
}

// The order matters: fonts and form environment go while their document is still open, and the
// bytes go last. A null handle_ makes a repeated call do nothing.
void PdfDocument::close() {
  if (handle_ == nullptr) return;
  if (pdfium_bound()) {
    for (FPDF_FONT font : fonts_) pdfium().FPDFFont_Close(font);
    if (form_ != nullptr) pdfium().FPDFDOC_ExitFormFillEnvironment(form_);
    pdfium().FPDF_CloseDocument(handle_);
  }
  handle_ = nullptr;
  form_ = nullptr;
  form_info_.reset();
  fonts_.clear();
  bytes_.clear();
}

}  // namespace pdf_engine
