#pragma once
// The page-object operations every text-setting attempt shares: an object's box, moving it
// sideways, removing objects by their original indices, and putting new text objects back into
// the drawing order where the objects they stand for were.

#include <cstddef>
#include <vector>

#include "editor/page_geometry.hpp"
#include "engine/engine_error.hpp"
#include "engine/pdfium_binding.hpp"

namespace pdf_engine {

// A failure of the PDF library on a page object, as the user's sentence.
EngineError object_failure(const char* what);

// The object's box in page points, ordered: for text and images the axis-aligned box around
// its turned corners, for other objects their bounds.
EngineResult<PageRect> page_object_rect(const PdfiumCalls& library, FPDF_PAGE page, int index);

// Moves the object `shift` points to the right (left when negative).
EngineResult<void> shift_page_object(const PdfiumCalls& library, FPDF_PAGE page, int index, float shift);

// Makes the object, whose box is `box`, `scale` times as wide with its left edge where it was.
// False, with the object as it was, when its box does not come out so (text drawn through a
// turned or skewed space).
EngineResult<bool> narrow_page_object(const PdfiumCalls& library, FPDF_PAGE page, int index, float scale,
                                      const PageRect& box);

// Sorted ascending, each index once.
std::vector<std::size_t> sorted_unique(std::vector<std::size_t> indices);

// Removes and destroys the objects at these indices (as the page had them when loaded), from
// the highest down so that every index still names its object.
EngineResult<void> remove_objects(const PdfiumCalls& library, FPDF_PAGE page,
                                  const std::vector<std::size_t>& removal);

// Text objects made during an attempt were appended at the end of the page; each goes to its
// slot (the index, as loaded, of the object it stands for), counted after `removal` is gone.
// `slots` holds one slot per new object, in creation order.
EngineResult<void> restore_drawing_order(const PdfiumCalls& library, FPDF_PAGE page,
                                         const std::vector<std::size_t>& slots,
                                         const std::vector<std::size_t>& removal);

}  // namespace pdf_engine
