#pragma once
// Page pictures: the PNG the interface shows, and BGRA pictures of page rectangles for the
// engine's own pixel work.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/engine_error.hpp"
#include "engine/engine_state.hpp"
#include "engine/pdfium_binding.hpp"
#include "raster/ink_analysis.hpp"
#include "raster/page_pixels.hpp"

namespace pdf_engine {

// Widths the interface may ask for are brought into this range.
inline constexpr std::int32_t kMinRenderWidth = 16;
inline constexpr std::int32_t kMaxRenderWidth = 3200;
// A region's longer side never exceeds this many pixels.
inline constexpr float kMaxRegionSide = 9000.0f;

struct RegionPicture {
  // Rows top to bottom, blue, green, red, alpha; `stride` bytes per row (4 * width).
  std::vector<std::uint8_t> pixels;
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  // The bitmap's offset in pixels inside a render of the full visible box at this scale.
  float origin_x = 0;
  float origin_y = 0;
  // Pixels per point used.
  float scale = 0;
  // Page-space coordinates of the visible box's left and top edges.
  float box_left = 0;
  float box_top = 0;
};

inline BgraView bgra_view(const RegionPicture& picture) {
  return {picture.pixels.data(), picture.width, picture.height};
}

// Page `page` of document `id` as the user sees it, `width` pixels wide (kept within 16..3200),
// as 8-bit RGBA pixels: what pdf_render hands to its caller to encode.
EngineResult<DecodedPicture> shown_page_pixels(EngineState& state, const std::string& id,
                                               std::uint32_t page, std::int32_t width);

// pdf_render's picture as PNG; if encoding fails, "Could not draw the page" plus the encoder's reason.
EngineResult<std::vector<std::uint8_t>> page_picture_png(const DecodedPicture& pixels);

// shown_page_pixels as PNG bytes.
EngineResult<std::vector<std::uint8_t>> render_page(EngineState& state, const std::string& id,
                                                    std::uint32_t page, std::int32_t width);

// The page-space rectangle (x0, y0)-(x1, y1) at about `scale` pixels per point. `form` is the
// document's form environment or null.
EngineResult<RegionPicture> render_page_region(const PdfiumCalls& library, FPDF_PAGE page,
                                               FPDF_FORMHANDLE form, float x0, float y0, float x1,
                                               float y1, float scale);

// The whole visible box of a document's page at scale 1.5.
EngineResult<RegionPicture> with_document_page(EngineState& state, const std::string& id,
                                               std::uint32_t page);

}  // namespace pdf_engine
