#pragma once
// Where a page's visible box lies and how it is turned: the bridge between positions on the page
// as shown (what the interface sends and receives) and the page's own coordinates.

#include <cstdint>
#include <string>

#include "engine/engine_error.hpp"
#include "engine/engine_state.hpp"
#include "engine/pdfium_binding.hpp"

namespace pdf_engine {

struct PageGeometry {
  // Lower-left corner of the visible box in page space.
  float left = 0;
  float bottom = 0;
  // Size of the visible box on the unturned page.
  float width = 0;
  float height = 0;
  // Quarter turns clockwise, 0 to 3.
  std::uint8_t rotation = 0;
};

struct PagePoint {
  float x = 0;
  float y = 0;
};

struct PageRect {
  float left = 0;
  float bottom = 0;
  float right = 0;
  float top = 0;
};

// Always answers: library failures leave their defaults (see the body).
PageGeometry page_geometry(const PdfiumCalls& library, FPDF_PAGE page);

// Finds the document, loads the page, measures it and closes it again.
EngineResult<PageGeometry> document_page_geometry(EngineState& state, const std::string& id,
                                                  std::uint32_t page);

// A point measured on the page as shown into page space.
PagePoint shown_to_page(const PageGeometry& geometry, float x, float y);

// A rectangle measured on the page as shown into page space, ordered left <= right and
// bottom <= top.
PageRect shown_rect_to_page(const PageGeometry& geometry, const PageRect& shown);

}  // namespace pdf_engine
