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
// 0) of `pdf`, its annotations left out: a visible character with no advance (other than a later
// letter of a ligature) or with no ink in its box. Empty when every one shows. Characters not
// wholly inside the visible box are not judged.
std::string missing_glyph_ink(const std::filesystem::path& pdf, int page, const PageGeometry& geometry,
                              const std::vector<PageGlyph>& after, const std::vector<bool>& placed);

// Whether Poppler's drawing of page `page` of `pdf` shows ink at none of `glyphs` (characters
// read from that page) though it has a box for some, or pdftoppm cannot draw the page at all:
// then whether an edit's characters show cannot be judged by Poppler's drawing.
bool poppler_draws_none_of(const std::filesystem::path& pdf, int page, const PageGeometry& geometry,
                           const std::vector<PageGlyph>& glyphs);

}  // namespace pdf_engine::testing
