#pragma once
// The invisible text a recogniser laid over a scanned page (render mode 3), found by where it
// sits, so that replacing the words of the picture can take the old searchable words away too.

#include <cstddef>
#include <span>
#include <vector>

#include "editor/page_geometry.hpp"
#include "engine/pdfium_binding.hpp"

namespace pdf_engine {

// Indices (ascending) of invisible text objects on the page with their centre inside any of the
// boxes, borders counting as inside. The centre is that of the box around the object's turned
// corners; an object whose render mode or bounds cannot be read is skipped.
std::vector<std::size_t> find_hidden_text_in_boxes(const PdfiumCalls& library, FPDF_PAGE page,
                                                   std::span<const PageRect> boxes);

}  // namespace pdf_engine
