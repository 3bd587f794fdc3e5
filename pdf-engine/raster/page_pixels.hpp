#pragma once
// A page drawn as the user sees it into 8-bit RGBA pixels: white paper, annotations and form
// fields, the page's own rotation. The interface's page pictures and exported pictures both
// start from it.

#include <cstdint>
#include <optional>

#include "engine/engine_error.hpp"
#include "engine/pdfium_binding.hpp"
#include "pictures/decoded_picture.hpp"

namespace pdf_engine {

// The most bytes one page's pixels may take; larger requests are refused, not attempted.
inline constexpr std::uint64_t PAGE_PIXELS_MAX_BYTES = 512ull * 1024 * 1024;

// `pixel_width` pixels wide, as high as the page's shown aspect ratio gives. `form` is the
// document's form environment or null. Failures are the library's sentences.
// The library's sentence when the render just made went over its memory cap or time limit: it
// drew nothing trustworthy, and the document stays open.
std::optional<EngineError> render_budget_failure(const PdfiumCalls& library);

EngineResult<DecodedPicture> render_page_pixels(const PdfiumCalls& library, FPDF_PAGE page,
                                                FPDF_FORMHANDLE form, std::int32_t pixel_width);

// Rounds to the nearest integer, halves away from zero, saturating at the int32 range;
// not-a-number gives 0.
std::int32_t round_to_int32(double value);

}  // namespace pdf_engine
