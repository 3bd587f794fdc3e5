/*
 * Draws one PDF page into an RGBA picture through the PDF library. The requested pixel width gives
 * the scale, and the resulting size is checked before any bitmap is allocated. White paper, page
 * content and form fields are then drawn, in that order, into one library bitmap. Its pixels are
 * copied row by row into the returned picture before the bitmap's owner destroys it on leaving the
 * function.
 */
#include "pictures/page_picture.hpp"

#include <cstring>
#include <string>

#include "raster/page_render.hpp"

namespace pdf_engine {

namespace {

constexpr FPDF_DWORD kOpaqueWhite = 0xFFFFFFFF;
// The reversed byte order makes the library write red first, so whole rows can be copied without
// swapping channels.
constexpr int kShownFlags = FPDF_ANNOT | FPDF_REVERSE_BYTE_ORDER;

// Destroys the bitmap on every way out of the render, early returns included. Copying is deleted
// because two owners would destroy the same bitmap twice.
class OwnedBitmap {
 public:
  OwnedBitmap(const PdfiumCalls& library, FPDF_BITMAP bitmap) : library_(library), bitmap_(bitmap) {}
  OwnedBitmap(const OwnedBitmap&) = delete;
  OwnedBitmap& operator=(const OwnedBitmap&) = delete;
  ~OwnedBitmap() {
    if (bitmap_ != nullptr) library_.FPDFBitmap_Destroy(bitmap_);
  }
  FPDF_BITMAP get() const { return bitmap_; }

 private:
  const PdfiumCalls& library_;
  FPDF_BITMAP bitmap_;
};

EngineError picture_failure(std::int64_t width, std::int64_t height) {
  return pdf_error_message(BindingFailure{"The PDF library could not make a picture of " +
                                          std::to_string(width) + " by " + std::to_string(height) +
                                          " pixels."});
}

}  // namespace

EngineResult<DecodedPicture> render_page_picture(const PdfiumCalls& library, FPDF_PAGE page,
                                                 FPDF_FORMHANDLE form, std::int32_t pixel_width) {
  const float shown_width = library.FPDF_GetPageWidthF(page);
  const float shown_height = library.FPDF_GetPageHeightF(page);
  // A page of 612 by 792 points at 816 pixels has scale 1.333, which gives 816 by 1056.
  const float scale = static_cast<float>(pixel_width) / shown_width;
  const std::int32_t width = round_to_int32(shown_width * scale);
  const std::int32_t height = round_to_int32(shown_height * scale);
  // The sign tests come first because a negative side cast to unsigned would become huge. The
  // product is taken in 64 bits; 8192 by 16384 pixels needs exactly 536,870,912 bytes and still
  // passes.
  if (width <= 0 || height <= 0 ||
      static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * 4 > PAGE_PICTURE_MAX_BYTES) {
    return engine_failure(picture_failure(width, height));
  }
  // A null buffer with stride 0 lets the library allocate the memory and choose the row length,
  // which is why the stride is read back below.
  OwnedBitmap bitmap(library, library.FPDFBitmap_CreateEx(width, height, FPDFBitmap_BGRA, nullptr, 0));
  if (bitmap.get() == nullptr) return engine_failure(picture_failure(width, height));
  // The fill has to come first, since it overwrites whatever the bitmap holds.
  library.FPDFBitmap_FillRect(bitmap.get(), 0, 0, width, height, kOpaqueWhite);
  library.FPDF_RenderPageBitmap(bitmap.get(), page, 0, 0, width, height, 0, kShownFlags);
  if (form != nullptr) library.FPDF_FFLDraw(form, bitmap.get(), page, 0, 0, width, height, 0, kShownFlags);

  const int bitmap_width = library.FPDFBitmap_GetWidth(bitmap.get());
  const int bitmap_height = library.FPDFBitmap_GetHeight(bitmap.get());
  const int format = library.FPDFBitmap_GetFormat(bitmap.get());
  const int stride = library.FPDFBitmap_GetStride(bitmap.get());
  const auto* buffer = static_cast<const std::uint8_t*>(library.FPDFBitmap_GetBuffer(bitmap.get()));
  // A stride shorter than four bytes per pixel would let the row copies below run past the buffer.
  if (buffer == nullptr || bitmap_width <= 0 || bitmap_height <= 0 || stride < bitmap_width * 4) {
    return engine_failure(picture_failure(width, height));
  }
  DecodedPicture picture = make_picture(static_cast<std::uint32_t>(bitmap_width),
                                        static_cast<std::uint32_t>(bitmap_height), PixelLayout::Rgba,
                                        PixelDepth::U8);
  const std::size_t row_bytes = picture.row_bytes();
  for (int y = 0; y < bitmap_height; ++y) {
    std::uint8_t* row = picture.pixels.data() + static_cast<std::size_t>(y) * row_bytes;
    // Source rows lie `stride` bytes apart and may end in padding; the picture's rows lie
    // `row_bytes` apart, so one copy of the whole block would shift them.
    std::memcpy(row, buffer + static_cast<std::size_t>(y) * stride, row_bytes);
    // The byte-order flag gives red first; a format without alpha only needs it made opaque.
    if (format != FPDFBitmap_BGRA) {
      for (int x = 0; x < bitmap_width; ++x) row[x * 4 + 3] = 255;
    }
  }
  return picture;
}

}  // namespace pdf_engine
