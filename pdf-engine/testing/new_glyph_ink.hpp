#pragma once
// Whether every character an edit placed leaves ink where it stands, as Poppler draws the saved
// file: a reader sees a missing glyph there, whatever a text extractor decodes from its code.

#include <filesystem>
#include <string>
#include <vector>

#include "editor/page_geometry.hpp"
#include "replace/page_glyphs.hpp"

namespace pdf_engine::testing {

// Which characters of `after` do not stand, the same, where one stood in `before`.
std::vector<bool> moved_or_new_glyphs(const std::vector<PageGlyph>& before, const std::vector<PageGlyph>& after);

// What is wrong with the placed characters of `after` in pdftoppm's drawing of page `page` (from
// 0) of `pdf`: a visible character with no advance (other than a later letter of a ligature) or
// with no ink in its box. Empty when every one shows. Characters outside the visible box are not
// judged.
std::string missing_glyph_ink(const std::filesystem::path& pdf, int page, const PageGeometry& geometry,
                              const std::vector<PageGlyph>& after, const std::vector<bool>& placed);

}  // namespace pdf_engine::testing
