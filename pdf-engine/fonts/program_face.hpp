#pragma once
// A FreeType face over an embedded font program's bytes, for the length of one judgement of the
// face (its serifs, its weight), and what those judgements read of its stem letters. The bytes
// must outlive the face.

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstddef>
#include <cstdint>
#include <span>

namespace pdf_engine {

class ProgramFace {
 public:
  explicit ProgramFace(std::span<const std::uint8_t> program) {
    if (program.empty() || FT_Init_FreeType(&library_) != 0) {
      library_ = nullptr;
      return;
    }
    if (FT_New_Memory_Face(library_, program.data(), static_cast<FT_Long>(program.size()), 0, &face_) != 0)
      face_ = nullptr;
  }
  ~ProgramFace() {
    if (face_ != nullptr) FT_Done_Face(face_);
    if (library_ != nullptr) FT_Done_FreeType(library_);
  }
  ProgramFace(const ProgramFace&) = delete;
  ProgramFace& operator=(const ProgramFace&) = delete;
  FT_Face get() const { return face_; }

 private:
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
};

// The glyph of a letter by the character map, else (a Type 1 program with its own encoding) by
// the letter's glyph name; 0 when the program has neither.
inline FT_UInt letter_glyph(FT_Face face, char letter) {
  if (FT_UInt glyph = FT_Get_Char_Index(face, static_cast<FT_ULong>(letter)); glyph != 0) return glyph;
  if (!FT_HAS_GLYPH_NAMES(face)) return 0;
  const char name[2] = {letter, '\0'};
  return FT_Get_Name_Index(face, name);
}

// The glyph's outline rendered at the face's size, or none for a glyph without one.
inline const FT_Bitmap* rendered_outline(FT_Face face, FT_UInt glyph) {
  if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0 ||
      face->glyph->format != FT_GLYPH_FORMAT_OUTLINE || FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0)
    return nullptr;
  return &face->glyph->bitmap;
}

// The first and last rows of a rendered glyph with a pixel at least half covered; -1 for none.
struct InkRows {
  int top = -1, bottom = -1;
  int height() const { return bottom - top + 1; }
};
inline InkRows ink_rows(const FT_Bitmap& bitmap) {
  InkRows rows;
  for (unsigned row = 0; row < bitmap.rows; ++row) {
    const unsigned char* pixels = bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
    bool ink = false;
    for (unsigned x = 0; x < bitmap.width && !ink; ++x) ink = pixels[x] >= 128;
    if (!ink) continue;
    if (rows.top < 0) rows.top = static_cast<int>(row);
    rows.bottom = static_cast<int>(row);
  }
  return rows;
}

}  // namespace pdf_engine
