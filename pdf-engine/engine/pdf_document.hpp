#pragma once
// A document of the PDF library together with the file bytes it reads from (the library reads
// them where they lie: they are held once); closes itself (form environment first) through the
// bound library when dropped, before the bytes go.

#include <memory>
#include <vector>

#include "pdfium_interface.h"

namespace pdf_engine {

class PdfDocument {
 public:
  PdfDocument() = default;
  // The bytes must stay unchanged while the library document lives; they move in with it.
  PdfDocument(std::vector<unsigned char> bytes, FPDF_DOCUMENT handle);
  PdfDocument(PdfDocument&& other) noexcept;
  PdfDocument& operator=(PdfDocument&& other) noexcept;
  PdfDocument(const PdfDocument&) = delete;
  PdfDocument& operator=(const PdfDocument&) = delete;
  ~PdfDocument();

  FPDF_DOCUMENT handle() const { return handle_; }
  FPDF_FORMHANDLE form() const { return form_; }
  const std::vector<unsigned char>& bytes() const { return bytes_; }
  // Keeps a form-fill environment (and the record it was made with) for rendering form fields.
  void keep_form(FPDF_FORMHANDLE form, std::unique_ptr<FPDF_FORMFILLINFO> info);
  // Keeps a font loaded into this document; it is closed just before the document.
  void keep_font(FPDF_FONT font);

 private:
  void close();

  std::vector<unsigned char> bytes_;
  FPDF_DOCUMENT handle_ = nullptr;
  FPDF_FORMHANDLE form_ = nullptr;
  std::unique_ptr<FPDF_FORMFILLINFO> form_info_;
  std::vector<FPDF_FONT> fonts_;
};

}  // namespace pdf_engine
