#pragma once
// A FreeType face over an embedded font program's bytes, for the length of one judgement of the
// face (its serifs, its weight). The bytes must outlive it.

#include <ft2build.h>
#include FT_FREETYPE_H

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

}  // namespace pdf_engine
