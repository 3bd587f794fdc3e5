#pragma once
// Which common installed family looks most like text read from a picture: the text is rendered
// in each family at the page text's ascent and its ink compared with the ink on the page.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "fonts/font_index.hpp"
#include "fonts/glyph_rasteriser.hpp"
#include "raster/ink_analysis.hpp"

namespace pdf_engine {

// Rendered text in ink and paper, with the baseline's row from the top.
struct GlyphMask {
  InkMask mask;
  std::uint64_t baseline = 0;
};

enum class FontClass { Sans = 0, Serif = 1, Mono = 2 };

struct KnownFamily {
  std::string_view key;     // font name key
  std::string_view family;  // display name
  FontClass font_class;
  bool bold;
  bool italic;
};

// The families tried, in order; an equal score keeps the earlier row.
extern const std::array<KnownFamily, 40> KNOWN_FAMILIES;

struct FontMatch {
  std::filesystem::path path;
  const KnownFamily* family = nullptr;  // a row of KNOWN_FAMILIES
  float size = 0;     // em size in pixels of the page mask
  float stretch = 0;  // page text width / rendered width at that size
  float score = 0;
};

// The installed file for a family key, or nothing when none is installed.
using FontFileFinder = std::function<std::optional<std::filesystem::path>(std::string_view key)>;

// `text` in `font` at `pixel_height` (descender to ascender), cut to its ink; nothing when it
// has no ink, when its baseline lies above the ink, or when the canvas would be too large.
std::optional<GlyphMask> render_text_mask(const GlyphRasteriser& font, std::string_view text, float pixel_height);

// The best family for the page text whose ink `analysis` measured, `ascent` rows of its mask
// above the baseline; nothing when the text or ink is too small or no family is installed.
std::optional<FontMatch> match_installed_font(const FontFileFinder& find_font, std::string_view text,
                                              const InkAnalysis& analysis, std::uint64_t ascent);

// The same over the installed fonts: each family of the table by its own key, else by its
// Linux stand-ins (Liberation Serif for Times New Roman, and so on).
std::optional<FontMatch> match_installed_font(const FontIndex& index, std::string_view text,
                                              const InkAnalysis& analysis, std::uint64_t ascent);

// The file of a family key in the index, trying its stand-ins after it.
std::optional<std::filesystem::path> installed_family_file(const FontIndex& index, std::string_view key);

// Similarity of the page mask (baseline `page_ascent` rows down) and a rendered glyph mask: the
// rendered one is scaled across to the page mask's width and the baselines are aligned, then
// the ink's intersection over union is taken (0 to 1).
float mask_overlap(const InkMask& page, std::uint64_t page_ascent, const GlyphMask& rendered);

}  // namespace pdf_engine
