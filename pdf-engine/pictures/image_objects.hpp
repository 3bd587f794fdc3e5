#pragma once
// PDF image objects made from pictures: a bitmap (its alpha becomes the image's soft mask) or
// the bytes of a JPEG file taken over unchanged.

#include <filesystem>
#include <utility>

#include "engine/engine_error.hpp"
#include "engine/pdfium_binding.hpp"
#include "pictures/decoded_picture.hpp"

namespace pdf_engine {

// An image object that is on no page yet: destroyed when dropped unless handed to a page.
class OwnedImageObject {
 public:
  OwnedImageObject(const PdfiumCalls& library, FPDF_PAGEOBJECT object) : library_(&library), object_(object) {}
  OwnedImageObject(OwnedImageObject&& other) noexcept
      : library_(other.library_), object_(std::exchange(other.object_, nullptr)) {}
  OwnedImageObject& operator=(OwnedImageObject&&) = delete;
  OwnedImageObject(const OwnedImageObject&) = delete;
  OwnedImageObject& operator=(const OwnedImageObject&) = delete;
  ~OwnedImageObject() {
    if (object_ != nullptr) library_->FPDFPageObj_Destroy(object_);
  }
  FPDF_PAGEOBJECT get() const { return object_; }
  // For FPDFPage_InsertObject, after which the page owns it.
  FPDF_PAGEOBJECT release() { return std::exchange(object_, nullptr); }

 private:
  const PdfiumCalls* library_;
  FPDF_PAGEOBJECT object_;
};

// The picture as an image whose unit square is not yet scaled.
EngineResult<OwnedImageObject> new_unscaled_image_object(const PdfiumCalls& library,
                                                         FPDF_DOCUMENT document,
                                                         const DecodedPicture& picture);

// An image object showing the picture, `width` × `height` points, placed at the origin.
EngineResult<OwnedImageObject> new_image_object(const PdfiumCalls& library, FPDF_DOCUMENT document,
                                                const DecodedPicture& picture, float width, float height);

// An image holding the JPEG file's bytes unchanged; the file may be removed afterwards.
EngineResult<OwnedImageObject> load_jpeg_image_object(const PdfiumCalls& library,
                                                      FPDF_DOCUMENT document,
                                                      const std::filesystem::path& path);

}  // namespace pdf_engine
