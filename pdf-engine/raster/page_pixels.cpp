/*
 * Draws one whole page straight into the pixel buffer of the picture it returns. The asked width
 * fixes a scale, the scale gives the height, and a size that is empty or over the byte limit is
 * turned down before the buffer is allocated. The page is drawn first and the form fields over it,
 * with the library's last error read after each pass, so a render cut off by a budget comes back
 * as an error.
 */
#include "raster/page_pixels.hpp"

#include <cmath>
#include <limits>
#include <string>

#include "raster/library_bitmap.hpp"

namespace pdf_engine {

namespace {

// Annotations drawn, and red before blue so the bytes are RGBA already.
constexpr int kShownFlags = FPDF_ANNOT | FPDF_REVERSE_BYTE_ORDER;

EngineError pixels_failure(std::int64_t width, std::int64_t height) {
  return pdf_error_message(BindingFailure{"The PDF library could not make a picture of " +
                                          std::to_string(width) + " by " + std::to_string(height) +
                                          " pixels."});
}

}  // namespace

// Call it straight after a drawing call, because it reads the library's last error. Codes other
// than the two budget ones give nothing.
std::optional<EngineError> render_budget_failure(const PdfiumCalls& library) {
  const unsigned long code = library.FPDF_GetLastError();
  if (code != FPDF_ERR_MEMORY_BUDGET && code != FPDF_ERR_TIME_BUDGET) return std::nullopt;
  return pdf_error_message(library_error_from_code(code));
}

std::int32_t round_to_int32(double value) {
  // NaN goes first: it fails both range tests below and would reach the cast, which is undefined
  // for it.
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
  // A page of zero width gives an infinite scale; zero times infinity is NaN, which rounds to 0
  // and is refused below.
  const float scale = static_cast<float>(pixel_width) / shown_width;
  const std::int32_t width = round_to_int32(shown_width * scale);
  const std::int32_t height = round_to_int32(shown_height * scale);
  // The signs are tested before the casts, which would make a negative side huge. In 64 bits even
  // two sides at the int32 limit, times 4, do not overflow.
  if (width <= 0 || height <= 0 ||
      static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * 4 > PAGE_PIXELS_MAX_BYTES) {
    return engine_failure(pixels_failure(width, height));
  }
  // One buffer: the picture's own pixels, white from the start (every byte 0xFF is opaque
  // white in any byte order), drawn into by the library in place.
  DecodedPicture picture;
  picture.width = static_cast<std::uint32_t>(width);
  picture.height = static_cast<std::uint32_t>(height);
  picture.layout = PixelLayout::Rgba;
  picture.depth = PixelDepth::U8;
  const std::size_t row_bytes = picture.row_bytes();
  picture.pixels.assign(row_bytes * picture.height, 0xFF);
  // The bitmap draws into picture.pixels without owning it, so the vector must not be resized
  // while the bitmap lives.
  LibraryBitmap bitmap(library, library.FPDFBitmap_CreateEx(width, height, FPDFBitmap_BGRA, picture.pixels.data(),
                                                            static_cast<int>(row_bytes)));
  if (bitmap.get() == nullptr) return engine_failure(pixels_failure(width, height));
  library.FPDF_RenderPageBitmap(bitmap.get(), page, 0, 0, width, height, 0, kShownFlags);
  if (auto over = render_budget_failure(library)) return engine_failure(std::move(*over));
  if (form != nullptr) {
    library.FPDF_FFLDraw(form, bitmap.get(), page, 0, 0, width, height, 0, kShownFlags);
    if (auto over = render_budget_failure(library)) return engine_failure(std::move(*over));
  }
  return picture;
}

}  // namespace pdf_engine
