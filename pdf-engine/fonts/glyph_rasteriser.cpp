/*
 * Opens a font from memory with FreeType and turns its glyphs into packed rows of coverage. read
 * feeds parse, which returns an object only for a scalable face with a usable em and height, so
 * the other methods use the face unchecked. Metrics, advances and kerning stay in font units and
 * need no size set. rasterise sets the size and fills the face's glyph slot, so even const calls
 * change shared state, and two threads must not use one object at once.
 */
#include "fonts/glyph_rasteriser.hpp"

#include FT_OUTLINE_H
#include FT_ADVANCES_H

#include <cmath>
#include <fstream>
#include <iterator>

namespace pdf_engine {

std::unique_ptr<GlyphRasteriser> GlyphRasteriser::parse(std::vector<std::uint8_t> bytes) {
  std::unique_ptr<GlyphRasteriser> font(new GlyphRasteriser());
  // FreeType reads a memory face from this buffer without copying it, so the bytes must stay in
  // place and unchanged while the face lives.
  font->bytes_ = std::move(bytes);
  if (FT_Init_FreeType(&font->library_) != 0) {
    font->library_ = nullptr;
    return nullptr;
  }
  if (FT_New_Memory_Face(font->library_, font->bytes_.data(), static_cast<FT_Long>(font->bytes_.size()), 0,
                         &font->face_) != 0) {
    font->face_ = nullptr;
    return nullptr;
  }
  // rasterise divides by ascender minus descender: 900 and -300 give 1200, while a font with 0 for
  // both is refused here.
  if (!FT_IS_SCALABLE(font->face_) || font->face_->units_per_EM == 0 ||
      font->face_->ascender - font->face_->descender <= 0) {
    return nullptr;
  }
  return font;
}

std::unique_ptr<GlyphRasteriser> GlyphRasteriser::read(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return nullptr;
  std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) return nullptr;
  return parse(std::move(bytes));
}

GlyphRasteriser::~GlyphRasteriser() {
  // The face goes before the library that owns it; bytes_ outlives both, as members are destroyed
  // after this body.
  if (face_ != nullptr) FT_Done_Face(face_);
  if (library_ != nullptr) FT_Done_FreeType(library_);
}

int GlyphRasteriser::ascender() const { return face_->ascender; }
int GlyphRasteriser::descender() const { return face_->descender; }
int GlyphRasteriser::units_per_em() const { return face_->units_per_EM; }

std::uint32_t GlyphRasteriser::glyph_id(char32_t character) const {
  return FT_Get_Char_Index(face_, static_cast<FT_ULong>(character));
}

std::optional<std::int64_t> GlyphRasteriser::advance(std::uint32_t glyph) const {
  FT_Fixed value = 0;
  // FT_LOAD_NO_SCALE makes the value plain font units instead of 16.16 pixels.
  if (FT_Get_Advance(face_, glyph, FT_LOAD_NO_SCALE, &value) != 0) return std::nullopt;
  return static_cast<std::int64_t>(value);
}

std::int64_t GlyphRasteriser::kerning(std::uint32_t left, std::uint32_t right) const {
  if (!FT_HAS_KERNING(face_)) return 0;
  FT_Vector delta{};
  if (FT_Get_Kerning(face_, left, right, FT_KERNING_UNSCALED, &delta) != 0) return 0;
  return delta.x;
}

std::optional<GlyphCoverage> GlyphRasteriser::rasterise(std::uint32_t glyph, float pixel_height, float x,
                                                        float y) const {
  return rasterise(glyph, pixel_height, 1.0f, x, y);
}

std::optional<GlyphCoverage> GlyphRasteriser::rasterise(std::uint32_t glyph, float pixel_height, float stretch,
                                                        float x, float y) const {
  // The em in pixels that makes descender-to-ascender `pixel_height` pixels, in 26.6.
  const double em = static_cast<double>(pixel_height) * face_->units_per_EM /
                    static_cast<double>(face_->ascender - face_->descender);
  // With 1000 units per em, ascender 900 and descender -300, a height of 24 gives an em of 20
  // pixels, 1280 in 26.6; at 72 dpi a point is a pixel.
  const auto em_26_6 = static_cast<FT_F26Dot6>(std::lround(em * 64.0));
  const auto em_wide_26_6 = static_cast<FT_F26Dot6>(std::lround(em * static_cast<double>(stretch) * 64.0));
  // A width of 0 would mean "as high" to FreeType.
  if (em_26_6 <= 0 || em_wide_26_6 <= 0 || FT_Set_Char_Size(face_, em_wide_26_6, em_26_6, 72, 72) != 0) {
    return std::nullopt;
  }
  // Unhinted outlines, so that shapes scale exactly with the size.
  if (FT_Load_Glyph(face_, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return std::nullopt;
  FT_GlyphSlot slot = face_->glyph;
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE || slot->outline.n_contours <= 0) return std::nullopt;

  // The pen's fraction of a pixel moves the outline; whole pixels move the bitmap.
  const double whole_x = std::floor(x);
  const double whole_y = std::floor(y);
  // An x of 10.25 splits into 10 and a shift of 16; -0.25 into -1 and 48, since floor leaves no
  // negative fraction. The y shift is negated because outlines have y upwards.
  FT_Outline_Translate(&slot->outline, static_cast<FT_Pos>(std::lround((x - whole_x) * 64.0)),
                       -static_cast<FT_Pos>(std::lround((y - whole_y) * 64.0)));
  if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return std::nullopt;
  const FT_Bitmap& bitmap = slot->bitmap;
  if (bitmap.width == 0 || bitmap.rows == 0) return std::nullopt;

  GlyphCoverage out;
  out.left = static_cast<std::int64_t>(whole_x) + slot->bitmap_left;
  // bitmap_top counts upwards from the baseline, so a baseline at 20 and a bitmap_top of 15 put
  // the first row at 5.
  out.top = static_cast<std::int64_t>(whole_y) - slot->bitmap_top;
  out.width = bitmap.width;
  out.height = bitmap.rows;
  out.coverage.resize(static_cast<std::size_t>(bitmap.width) * bitmap.rows);
  for (unsigned row = 0; row < bitmap.rows; ++row) {
    // Rows lie pitch bytes apart, which can be more than the width.
    const unsigned char* source = bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
    for (unsigned column = 0; column < bitmap.width; ++column) {
      out.coverage[static_cast<std::size_t>(row) * bitmap.width + column] = source[column] / 255.0f;
    }
  }
  return out;
}

}  // namespace pdf_engine
