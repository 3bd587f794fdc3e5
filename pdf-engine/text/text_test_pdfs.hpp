#pragma once
// Small PDFs made for the text tests: base-14 text in hand-written content, and text in real
// font programs embedded from the fonts Debian installs.

#include <filesystem>
#include <string>
#include <vector>

namespace pdf_engine::testing {

// One page: `content` over the resources F1 (Helvetica), F2 (Helvetica-Bold), F3 (Courier) and
// the 2×2 image Im1; `page_keys` adds to the page dictionary (a /CropBox, a /Rotate).
std::string base14_text_pdf(const std::string& content, const std::string& page_keys = "");

// One page showing `text` with the font file embedded whole as F1 at `size` from (72, 700):
// TrueType (FontFile2) for .ttf, OpenType CFF (FontFile3 /OpenType) for .otf. Widths are the
// program's advances; the descriptor carries `flags`, and `weight` when it is not 0.
std::string embedded_font_pdf(const std::filesystem::path& font_file, const std::string& base_name,
                              const std::string& text, float size, int flags = 32, int weight = 0);

}  // namespace pdf_engine::testing
