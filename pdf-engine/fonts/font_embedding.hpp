#pragma once
// Loading an installed font into an open document for one text: one subset per installed font
// and document, grown when a later text needs characters it lacks, else the whole file.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine_state.hpp"
#include "engine/pdfium_binding.hpp"
#include "fonts/font_cache.hpp"

namespace pdf_engine {

// The text's printable characters, each once, ascending.
std::u32string font_chars(std::string_view text);

// The name an installed file's subsets are marked with in a document: made from the file's
// content, so the same font installed elsewhere (or on another computer) is the same font.
std::string font_source_name(const std::vector<unsigned char>& font_file);

// The document's font for the file and the (UTF-8) text, or null when the file cannot be read,
// has no glyph for some non-blank character of the text, or the library refuses both
// the subset and the whole file ("PDFium could not load {}: {}" is logged).
// The document keeps one subset of each installed font: the one it already holds (loaded by this
// document's earlier edits, or found in the file, marked with the installed file's content) serves
// as it is when it has the text's characters, and is otherwise cut again for the characters of
// both and put in its place, so text already written with it keeps drawing and reading.
// A loaded font is remembered in the document's font cache and closes with its library document.
FPDF_FONT embed_font_for_text(const PdfiumCalls& library, Document& document,
                              const std::filesystem::path& path, std::string_view text);

}  // namespace pdf_engine
