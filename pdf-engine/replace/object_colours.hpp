#pragma once
// Setting every text and path object's colours again to what they already are, so that the
// regenerated content states each object's colours itself instead of inheriting them.

#include "engine/pdfium_binding.hpp"

namespace pdf_engine {

// Images, shadings and forms are left alone; a colour that cannot be read or set is skipped.
void reapply_object_colours(const PdfiumCalls& library, FPDF_PAGE page);

}  // namespace pdf_engine
