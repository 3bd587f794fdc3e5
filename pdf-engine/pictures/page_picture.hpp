#pragma once
// A page drawn as the user sees it into an 8-bit RGBA picture of a given pixel width: white
// paper, annotations and form fields, the page's own rotation.

#include <cstdint>

#include "engine/engine_error.hpp"
#include "engine/pdfium_binding.hpp"
#include "pictures/decoded_picture.hpp"

namespace pdf_engine {

// The most bytes one page picture may take; larger requests are refused, not attempted.
inline constexpr std::uint64_t PAGE_PICTURE_MAX_BYTES = 512ull * 1024 * 1024;

// `form` is the document's form environment or null. The height follows the page's shown
// aspect ratio. Failures are the library's sentences.
EngineResult<DecodedPicture> render_page_picture(const PdfiumCalls& library, FPDF_PAGE page,
                                                 FPDF_FORMHANDLE form, std::int32_t pixel_width);

}  // namespace pdf_engine
