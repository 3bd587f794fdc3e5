#include "raster/page_pixels.hpp"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "raster/library_bitmap.hpp"

namespace pdf_engine {

namespace {

constexpr FPDF_DWORD kOpaqueWhite = 0xFFFFFFFF;
// Annotations drawn, and red before blue so the bytes are RGBA already.
constexpr int kShownFlags = FPDF_ANNOT | FPDF_REVERSE_BYTE_ORDER;

EngineError pixels_failure(std::int64_t width, std::int64_t height) {
  return pdf_error_message(BindingFailure{"The PDF library could not make a picture of " +
                                          std::to_string(width) + " by " + std::to_string(height) +
                                          " pixels."});
}

}  // namespace

std::int32_t round_to_int32(double value) {
  if (std::isnan(value)) return 0;
  const double rounded = std::round(value);
  if (rounded >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
    return std::numeric_limits<std::int32_t>::max();
  }
  if (rounded <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) {
    return std::numeric_limits<std::int32_t>::min();
  }
  return static_cast<std::int32_t>(rounded);
}

EngineResult<DecodedPicture> render_page_pixels(const PdfiumCalls& library, FPDF_PAGE page,
                                                FPDF_FORMHANDLE form, std::int32_t pixel_width) {
  const float shown_width = library.FPDF_GetPageWidthF(page);
  const float shown_height = library.FPDF_GetPageHeightF(page);
  const float scale = static_cast<float>(pixel_width) / shown_width;
  const std::int32_t width = round_to_int32(shown_width * scale);
  const std::int32_t height = round_to_int32(shown_height * scale);
  if (width <= 0 || height <= 0 ||
      static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * 4 > PAGE_PIXELS_MAX_BYTES) {
    return engine_failure(pixels_failure(width, height));
  }
  LibraryBitmap bitmap(library, library.FPDFBitmap_CreateEx(width, height, FPDFBitmap_BGRA, nullptr, 0));
  if (bitmap.get() == nullptr) return engine_failure(pixels_failure(width, height));
  library.FPDFBitmap_FillRect(bitmap.get(), 0, 0, width, height, kOpaqueWhite);
  library.FPDF_RenderPageBitmap(bitmap.get(), page, 0, 0, width, height, 0, kShownFlags);
  if (form != nullptr) library.FPDF_FFLDraw(form, bitmap.get(), page, 0, 0, width, height, 0, kShownFlags);

  const int bitmap_width = library.FPDFBitmap_GetWidth(bitmap.get());
  const int bitmap_height = library.FPDFBitmap_GetHeight(bitmap.get());
  const int format = library.FPDFBitmap_GetFormat(bitmap.get());
  const int stride = library.FPDFBitmap_GetStride(bitmap.get());
  const auto* buffer = static_cast<const std::uint8_t*>(library.FPDFBitmap_GetBuffer(bitmap.get()));
  if (buffer == nullptr || bitmap_width <= 0 || bitmap_height <= 0 || stride < bitmap_width * 4) {
    return engine_failure(pixels_failure(width, height));
  }
  DecodedPicture picture = make_picture(static_cast<std::uint32_t>(bitmap_width),
                                        static_cast<std::uint32_t>(bitmap_height), PixelLayout::Rgba,
                                        PixelDepth::U8);
  const std::size_t row_bytes = picture.row_bytes();
  for (int y = 0; y < bitmap_height; ++y) {
    std::uint8_t* row = picture.pixels.data() + static_cast<std::size_t>(y) * row_bytes;
    std::memcpy(row, buffer + static_cast<std::size_t>(y) * stride, row_bytes);
    // A format without alpha only needs its fourth byte made opaque.
    if (format != FPDFBitmap_BGRA) {
      for (int x = 0; x < bitmap_width; ++x) row[x * 4 + 3] = 255;
    }
  }
  return picture;
}

}  // namespace pdf_engine
