#pragma once
// Saving every page of an open document as a PNG or JPEG picture at a given resolution.

#include <filesystem>
#include <string>
#include <vector>

#include "engine/engine_error.hpp"
#include "engine/engine_state.hpp"
#include "engine/pdfium_binding.hpp"

namespace pdf_engine {

// One page goes to `path`; n >= 2 pages go into `dir` (made when missing) as
// "{stem} {page number padded to the digits of n}.{format}". `format` is "png" or "jpg" (JPEG at
// quality 75 over white), `dpi` 36..600, recorded in each file. Answers the written paths in page order. Files written
// before a failure stay on disk.
EngineResult<std::vector<std::filesystem::path>> export_pictures(
    const PdfiumCalls& library, Document& document, const std::string& format, float dpi,
    const std::filesystem::path& path, const std::filesystem::path& dir);

// The pixel width of a page `points` wide at `dpi`: rounded, 16 at least, 8000 at most.
std::int32_t export_pixel_width(float points, float dpi);

// "{stem} {number}.{format}" with the number zero-padded to the digits of `count`.
std::string numbered_picture_name(const std::string& stem, std::uint32_t number, std::uint32_t count,
                                  const std::string& format);

}  // namespace pdf_engine
