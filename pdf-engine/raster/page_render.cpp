/*
 * Turns open documents into pictures along two paths. One looks up the document and page, brings
 * the width into range, has the whole page drawn as RGBA and can encode that as PNG. The other
 * draws a page-space rectangle as BGRA: it picks a scale that respects the side limit, shifts the
 * page so the rectangle's top left corner falls on the bitmap's first pixel, and copies the pixels
 * out before the bitmap is destroyed. The region keeps its offset, scale and box edges so that
 * pixels can be traced back to page coordinates.
 */
#include "raster/page_render.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "editor/document_page.hpp"
#include "editor/page_geometry.hpp"
#include "raster/library_bitmap.hpp"
#include "raster/png_encoder.hpp"

namespace pdf_engine {

namespace {

constexpr FPDF_DWORD kOpaqueWhite = 0xFFFFFFFF;

// The nearest integer of a non-negative size, or -1 when it does not fit an int.
std::int64_t checked_pixels(double value) {
  // Written as a negated test so that NaN is refused too. The cast drops any fraction, but both
  // callers pass whole numbers.
  if (!(value >= 0) || value > static_cast<double>(std::numeric_limits<int>::max())) return -1;
  return static_cast<std::int64_t>(value);
}

}  // namespace

EngineResult<DecodedPicture> shown_page_pixels(EngineState& state, const std::string& id,
                                               std::uint32_t page_index, std::int32_t width) {
  auto document = document_by_id(state, id);
  if (!document) return engine_failure(std::move(document).error());
  if (state.library == nullptr) return engine_failure("The PDF engine is not running.");
  const PdfiumCalls& library = *state.library;
  auto page = load_document_page(library, (*document)->pdf.handle(), page_index);
  if (!page) return engine_failure(std::move(page).error());

  // Zero and negative widths end up at the minimum as well: -7 gives 16, and 5000 gives 3200.
  const std::int32_t w = width <= kMinRenderWidth ? kMinRenderWidth : std::min(width, kMaxRenderWidth);
  return render_page_pixels(library, page->get(), (*document)->pdf.form(), w);
}

EngineResult<std::vector<std::uint8_t>> page_picture_png(const DecodedPicture& pixels) {
  auto png = encode_rgba_png(pixels.pixels.data(), pixels.width, pixels.height, pixels.row_bytes());
  if (!png) return engine_failure("Could not draw the page", EngineError(png.error()));
  return std::move(png).value();
}

EngineResult<std::vector<std::uint8_t>> render_page(EngineState& state, const std::string& id,
                                                    std::uint32_t page_index, std::int32_t width) {
  auto pixels = shown_page_pixels(state, id, page_index, width);
  // Passed on unchanged, so the caller sees the lookup or drawing error itself; only encoding
  // failures get the "Could not draw the page" heading.
  if (!pixels) return app_core::unexpected(std::move(pixels).error());
  return page_picture_png(*pixels);
}

EngineResult<RegionPicture> render_page_region(const PdfiumCalls& library, FPDF_PAGE page,
                                               FPDF_FORMHANDLE form, float x0, float y0, float x1,
                                               float y1, float scale) {
  const PageGeometry geometry = page_geometry(library, page);
  // Width and height may be negative, so the edges are sorted here. The top edge is kept because
  // page y grows upwards while pixel rows grow downwards.
  const float box_left = std::fmin(geometry.left, geometry.left + geometry.width);
  const float box_width = std::fmax(geometry.left, geometry.left + geometry.width) - box_left;
  const float box_top = std::fmax(geometry.bottom, geometry.bottom + geometry.height);

  // The longer side of the rectangle stays within kMaxRegionSide pixels. Sizes are worked out in
  // doubles and edges within a millionth of a pixel of a whole one snap to it. The visible box
  // takes a whole number of pixels across, so a rectangle that still comes out a pixel too long
  // (an edge straddling a pixel, or the rounding across a narrow box) is drawn a little smaller.
  const double longer = std::fmax(static_cast<double>(x1) - x0, static_cast<double>(y1) - y0);
  // The inner fmax keeps an empty rectangle from dividing by zero. The outer fmin returns its
  // other argument when `scale` is NaN, so the cap is used then. A 2000 by 3000 rectangle at scale
  // 4 is capped to 9000 / 3000 = 3.
  const double capped_scale = std::fmin(static_cast<double>(scale), kMaxRegionSide / std::fmax(longer, 1.0));
  if (!(box_width > 0) || !std::isfinite(box_width) || !(capped_scale > 0) || !std::isfinite(capped_scale)) {
    return engine_failure(pdf_error_message(BindingFailure{"This page has no area that can be drawn."}));
  }
  constexpr double kSnap = 1e-6;
  double box_pixels = std::max(1.0, std::round(box_width * capped_scale));
  double used_scale = 0, gx = 0, gy = 0, wide = 0, high = 0;
  for (int attempt = 0; attempt < 4; ++attempt) {
    used_scale = box_pixels / box_width;
    // Left and top round down, right and bottom round up, so partly covered pixels are included.
    // On a 612 by 792 page at scale 4, x 100..200 and y 500..520 give gx 400, gy 4 * (792 - 520) =
    // 1088, and 400 by 80 pixels. An empty side still gets one pixel.
    gx = std::floor(used_scale * (x0 - box_left) + kSnap);
    gy = std::floor(used_scale * (box_top - y1) + kSnap);
    wide = std::max(1.0, std::ceil(used_scale * (x1 - box_left) - kSnap) - gx);
    high = std::max(1.0, std::ceil(used_scale * (box_top - y0) - kSnap) - gy);
    const double over = std::fmax(wide, high) - kMaxRegionSide;
    if (!(over > 0) || box_pixels <= 1) break;
    // Taking at least one pixel off the box makes each retry smaller. For x 99.7..3199.7 on a box
    // 3300 wide, 9581 box pixels give columns 289..9290, which is 9001 and one too many; the next
    // try uses 9579 and gives 8999.
    const double shrunk = used_scale * (kMaxRegionSide - over) / kMaxRegionSide;
    box_pixels = std::max(1.0, std::min(box_pixels - 1, std::floor(box_width * shrunk)));
  }
  const std::int64_t width = checked_pixels(wide);
  const std::int64_t height = checked_pixels(high);
  const double int_max = std::numeric_limits<int>::max();
  // The size alone is not enough: a tiny rectangle very far from the page has a small size but an
  // offset that no int can hold. The negated comparisons also catch NaN.
  if (width < 0 || height < 0 || !(std::fabs(gx) <= int_max) || !(std::fabs(gy) <= int_max)) {
    return engine_failure(pdf_error_message(LibraryErrorCode{1}));
  }

  LibraryBitmap bitmap(library, library.FPDFBitmap_CreateEx(static_cast<int>(width), static_cast<int>(height),
                                                     FPDFBitmap_BGRA, nullptr, 0));
  if (bitmap.get() == nullptr) return engine_failure(pdf_error_message(LibraryErrorCode{1}));

  const float shown_width = library.FPDF_GetPageWidthF(page);
  const float shown_height = library.FPDF_GetPageHeightF(page);
  // Makes the full page a whole number of pixels across, since the library takes its size in
  // integers; a fractional width would be rounded and the drawn scale would drift from the one
  // reported.
  const double per_point = box_pixels / shown_width;
  const std::int32_t page_pixels_x = round_to_int32(shown_width * per_point);
  const std::int32_t page_pixels_y = round_to_int32(shown_height * per_point);
  // Negative offsets push the page left and up. In the 612 by 792 example the page is 2448 by 3168
  // pixels and starts at (-400, -1088).
  const int start_x = -static_cast<int>(gx);
  const int start_y = -static_cast<int>(gy);
  // The whole bitmap starts white, so nothing outside the page reads as ink.
  library.FPDFBitmap_FillRect(bitmap.get(), 0, 0, static_cast<int>(width), static_cast<int>(height), kOpaqueWhite);
  // No reversed byte order here, unlike the whole-page render: the ink analysis reads blue first.
  library.FPDF_RenderPageBitmap(bitmap.get(), page, start_x, start_y, page_pixels_x, page_pixels_y, 0, FPDF_ANNOT);
  if (auto over = render_budget_failure(library)) return engine_failure(std::move(*over));
  if (form != nullptr) {
    library.FPDF_FFLDraw(form, bitmap.get(), page, start_x, start_y, page_pixels_x, page_pixels_y, 0, FPDF_ANNOT);
    if (auto over = render_budget_failure(library)) return engine_failure(std::move(*over));
  }

  RegionPicture picture;
  const auto* buffer = static_cast<const std::uint8_t*>(library.FPDFBitmap_GetBuffer(bitmap.get()));
  const std::size_t bytes = static_cast<std::size_t>(library.FPDFBitmap_GetStride(bitmap.get())) *
                            static_cast<std::size_t>(library.FPDFBitmap_GetHeight(bitmap.get()));
  if (buffer == nullptr) return engine_failure(pdf_error_message(LibraryErrorCode{1}));
  // The library owns this buffer and frees it with the bitmap, so the bytes are copied. BgraView
  // expects rows of exactly width * 4 bytes.
  picture.pixels.assign(buffer, buffer + bytes);
  picture.width = static_cast<std::uint64_t>(width);
  picture.height = static_cast<std::uint64_t>(height);
  // Pixel (px, py) lies at page x = box_left + (origin_x + px) / scale and y = box_top - (origin_y
  // + py) / scale; in the example, pixel (0, 0) maps to (100, 520).
  picture.origin_x = static_cast<float>(gx);
  picture.origin_y = static_cast<float>(gy);
  picture.scale = static_cast<float>(used_scale);
  picture.box_left = box_left;
  picture.box_top = box_top;
  return picture;
}

EngineResult<RegionPicture> with_document_page(EngineState& state, const std::string& id,
                                               std::uint32_t page_index) {
  auto document = document_by_id(state, id);
  if (!document) return engine_failure(std::move(document).error());
  if (state.library == nullptr) return engine_failure("The PDF engine is not running.");
  const PdfiumCalls& library = *state.library;
  auto page = load_document_page(library, (*document)->pdf.handle(), page_index);
  if (!page) return engine_failure(std::move(page).error());
  const PageGeometry g = page_geometry(library, page->get());
  const float left = std::fmin(g.left, g.left + g.width);
  const float right = std::fmax(g.left, g.left + g.width);
  const float bottom = std::fmin(g.bottom, g.bottom + g.height);
  const float top = std::fmax(g.bottom, g.bottom + g.height);
  // The side limit still applies, so a page longer than 6000 points is drawn below scale 1.5.
  return render_page_region(library, page->get(), (*document)->pdf.form(), left, bottom, right, top, 1.5f);
}

}  // namespace pdf_engine
