#pragma once
// Loading an installed font into an open document for one text: a subset when one can be made,
// else the whole file; remembered per document by file and set of characters.

#include <filesystem>
#include <string>
#include <string_view>

#include "engine/engine_state.hpp"
#include "engine/pdfium_binding.hpp"
#include "fonts/font_cache.hpp"

namespace pdf_engine {

// The cache key of a font file for a text: the text's printable characters, each once, ascending.
FontCacheKey font_cache_key(const std::filesystem::path& path, std::string_view text);

// The document's font for the file and the (UTF-8) text, or null when the file cannot be read,
// lacks a glyph for a character of the text that is not white space, or the library refuses both
// the subset and the whole file ("PDFium could not load {}: {}" is logged). A loaded font is
// remembered in the document's font cache and closes with its library document.
FPDF_FONT embed_font_for_text(const PdfiumCalls& library, Document& document,
                              const std::filesystem::path& path, std::string_view text);

}  // namespace pdf_engine
