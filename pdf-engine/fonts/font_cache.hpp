#pragma once
// The fonts loaded into one open document for new text, so that the same font for the same
// characters is loaded once.

#include <filesystem>
#include <map>
#include <string>
#include <unordered_map>

#include "fonts/font_index.hpp"
#include "pdfium_interface.h"

namespace pdf_engine {

// A font file and the set of printable characters it was loaded for: each once, ascending.
struct FontCacheKey {
  std::filesystem::path path;
  std::u32string chars;
  bool operator==(const FontCacheKey&) const = default;
};

struct FontCacheKeyHash {
  size_t operator()(const FontCacheKey& key) const {
    return FontPathHash{}(key.path) * 31 + std::hash<std::u32string>{}(key.chars);
  }
};

// Handles of the document's current library document; they close with it (PdfDocument).
struct DocumentFonts {
  std::unordered_map<FontCacheKey, FPDF_FONT, FontCacheKeyHash> installed;
  std::map<std::string, FPDF_FONT> standard;  // by standard font name
  void clear() {
    installed.clear();
    standard.clear();
  }
};

}  // namespace pdf_engine
