/*
 * Places a picture on a page by turning it into a PDF image object and stretching that over the
 * wanted rectangle. add_picture checks the rectangle, prepares the picture and hands place_on_page
 * to change_one_page, which runs it as one undoable change. A prepared picture is either a bitmap
 * in memory or a temporary JPEG file, and that choice decides how the object is made and whether a
 * file must be removed.
 */
#include "editor/picture_placing.hpp"

#include <cmath>
#include <utility>
#include <variant>

#include "editor/document_page.hpp"
#include "engine/engine_state.hpp"
#include "engine/pdfium_binding.hpp"
#include "pictures/image_objects.hpp"
#include "pictures/picture_prepare.hpp"
#include "undo/change_protocol.hpp"

namespace pdf_engine {

namespace {

constexpr const char* too_small_sentence = "The picture is too small to place.";

// Under a point either way cannot be seen; endless or undefined edges cannot be drawn.
bool placeable(const app_core::Rect& r) {
  // Needed beside the size test, since an infinite right edge would pass as wide enough. Reversed
  // edges give a negative size and fail below.
  const bool finite = std::isfinite(r.left) && std::isfinite(r.bottom) && std::isfinite(r.right) &&
                      std::isfinite(r.top);
  return finite && r.right - r.left >= 1.0f && r.top - r.bottom >= 1.0f;
}

std::filesystem::path temporary_file_of(const PreparedPicture& prepared) {
  const auto* file = std::get_if<PreparedJpegFile>(&prepared);
  // A bitmap has no file, so the path is empty.
  return file != nullptr ? file->path : std::filesystem::path();
}

EngineResult<OwnedImageObject> image_object_of(const PdfiumCalls& library, FPDF_DOCUMENT document,
                                               const PreparedPicture& prepared) {
  if (const auto* bitmap = std::get_if<PreparedBitmap>(&prepared)) {
    return new_unscaled_image_object(library, document, bitmap->picture);
  }
  return load_jpeg_image_object(library, document, std::get<PreparedJpegFile>(prepared).path);
}

EngineResult<void> place_on_page(Document& document, const app_core::Placement& at,
                                 const PreparedPicture& prepared) {
  const PdfiumCalls& library = pdfium();
  auto page = load_document_page(library, document.pdf.handle(), at.page);
  if (!page) return app_core::unexpected(std::move(page).error());
  const std::array<float, 6> m = placement_matrix(page_geometry(library, page->get()), at.rect);

  auto object = image_object_of(library, document.pdf.handle(), prepared);
  if (!object) return app_core::unexpected(std::move(object).error());
  library.FPDFPageObj_Transform(object->get(), m[0], m[1], m[2], m[3], m[4], m[5]);
  // A page whose content cannot be parsed takes no object; the object then stays ours to drop.
  const int count = library.FPDFPage_CountObjects(page->get());
  // Inserting at the current count puts the picture above everything already on the page.
  if (count < 0 || !library.FPDFPage_InsertObjectAtIndex(page->get(), object->get(), static_cast<size_t>(count))) {
    return app_core::unexpected(pdf_error_message(LibraryErrorCode{1}));
  }
  // The page owns the object once it is inserted; keeping it here would free it twice.
  object->release();
  // Writes the new object into the page's content; without this it would be missing from a saved
  // file.
  if (!library.FPDFPage_GenerateContent(page->get())) {
    return app_core::unexpected(pdf_error_message(LibraryErrorCode{1}));
  }
  return {};
}

}  // namespace

std::array<float, 6> placement_matrix(const PageGeometry& g, const app_core::Rect& shown) {
  const float w = shown.right - shown.left;
  const float h = shown.top - shown.bottom;
  const float l = shown.left;
  const float b = shown.bottom;
  const float x0 = g.left, y0 = g.bottom, W = g.width, H = g.height;
  switch (g.rotation) {
    case 1:
      // Shown 10,20 to 110,70 on a 550 by 720 box at 30,40 gives 0, 100, -50, 0, 560, 50.
      return {0, w, -h, 0, x0 + W - b, y0 + l};
    case 2:
      return {-w, 0, 0, -h, x0 + W - l, y0 + H - b};
    case 3:
      return {0, -w, h, 0, x0 + b, y0 + H - l};
    default:
      return {w, 0, 0, h, x0 + l, y0 + b};
  }
}

EngineResult<app_core::EditReply> add_picture(EngineState& state, const std::string& id,
                                              app_core::Placement at, PictureSource picture) {
  if (!placeable(at.rect)) return engine_failure(too_small_sentence);
  auto prepared = read_picture(picture);
  if (!prepared) return app_core::unexpected(std::move(prepared).error());
  // The temporary JPEG goes whatever happens from here on.
  TemporaryFileRemover remove_jpeg(temporary_file_of(*prepared));

  // The lambda borrows prepared, and the remover lives until this returns, so the JPEG is still
  // there while it is placed.
  return change_one_page(state, id, at.page,
                         [&](Document& document) { return place_on_page(document, at, *prepared); });
}

}  // namespace pdf_engine
