#pragma once
// A font file's glyphs as pixels, through FreeType: metrics, glyph ids, advances, pair kerning
// from the kern table, and each glyph's outline as coverage per pixel at a given size and pen
// position. Sizes are given as the pixel height from descender to ascender.

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace pdf_engine {

// One glyph's coverage: `width` x `height` values 0..1, rows from the top, whose top-left pixel
// lies at (`left`, `top`) of the picture the glyph is placed in.
struct GlyphCoverage {
  std::int64_t left = 0;
  std::int64_t top = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<float> coverage;
};

class GlyphRasteriser {
 public:
  // Font 0 of the file's bytes; nothing when FreeType cannot read it or it has no outlines.
  static std::unique_ptr<GlyphRasteriser> parse(std::vector<std::uint8_t> bytes);
  static std::unique_ptr<GlyphRasteriser> read(const std::filesystem::path& file);
  ~GlyphRasteriser();
  GlyphRasteriser(const GlyphRasteriser&) = delete;
  GlyphRasteriser& operator=(const GlyphRasteriser&) = delete;

  // In font units; the descender is negative below the baseline.
  int ascender() const;
  int descender() const;
  int units_per_em() const;

  // 0 when the font has no glyph for the character.
  std::uint32_t glyph_id(char32_t character) const;
  // The horizontal advance in font units, when the font gives one.
  std::optional<std::int64_t> advance(std::uint32_t glyph) const;
  // The kern table's adjustment of the pair in font units; 0 when it has none.
  std::int64_t kerning(std::uint32_t left, std::uint32_t right) const;

  // The glyph scaled so that `pixel_height` spans descender to ascender, its origin at
  // (`x`, `y`) in pixels with y downwards; nothing for a glyph without an outline.
  std::optional<GlyphCoverage> rasterise(std::uint32_t glyph, float pixel_height, float x, float y) const;
  // The same, `stretch` times as wide (text whose letters are wider or narrower than the font's).
  std::optional<GlyphCoverage> rasterise(std::uint32_t glyph, float pixel_height, float stretch, float x,
                                         float y) const;

 private:
  GlyphRasteriser() = default;
  std::vector<std::uint8_t> bytes_;
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
};

}  // namespace pdf_engine
