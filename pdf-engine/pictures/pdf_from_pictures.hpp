#pragma once
// A new PDF with one A4 page per picture, each picture centred inside a 24-point margin.

#include <filesystem>
#include <vector>

#include "engine/engine_error.hpp"
#include "engine/pdfium_binding.hpp"

namespace pdf_engine {

struct PictureOnPage {
  float page_width = 0, page_height = 0;
  float x = 0, y = 0, width = 0, height = 0;
};

// The page (upright A4, or across for a picture wider than high) and where a picture of
// `pixel_width` by `pixel_height` goes on it.
PictureOnPage place_picture_on_a4(float pixel_width, float pixel_height);

// Writes the PDF to `output`; pictures that must be encoded again go into `folder` as
// "picture-{i}.jpg"; the folder must be a real folder of this user (it is made private). Opaque JPEG files that need no turning go in byte for byte. The first
// failure ends the operation and no output file is left.
EngineResult<void> build_pdf_from_pictures(const PdfiumCalls& library,
                                           const std::vector<std::filesystem::path>& pictures,
                                           const std::filesystem::path& output,
                                           const std::filesystem::path& folder);

}  // namespace pdf_engine
