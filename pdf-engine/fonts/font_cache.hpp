#pragma once
// The fonts loaded into one open document for new text: one program per installed font, grown
// as later texts need more of its characters.

#include <filesystem>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>

#include "fonts/font_index.hpp"
#include "pdfium_interface.h"

namespace pdf_engine {

// An installed font's program in the document.
struct EmbeddedFont {
  FPDF_FONT font = nullptr;
  // The printable characters it was made for (or, found in the document, maps), each once,
  // ascending. A whole file writes whatever the font has, so nothing is listed for it.
  std::u32string chars;
  bool whole = false;
  std::string tag;  // of the subset; empty for a whole file
  // The program was cut here from the installed file. One found in the file is cut again before
  // it serves: a file can carry any program under any mark and tag.
  bool cut_here = true;
};

// Handles of the document's current library document; they close with it (PdfDocument).
struct DocumentFonts {
  std::unordered_map<std::filesystem::path, EmbeddedFont, FontPathHash> installed;
  std::map<std::string, FPDF_FONT> standard;  // by standard font name
  // The name each installed file's subsets are marked with in the document (from its content);
  // it outlives the library document.
  std::unordered_map<std::filesystem::path, std::string, FontPathHash> sources;
  // The characters each subset cut here was cut for, by its mark and tag; it outlives the library
  // document, so a subset found again after an undo or a roll-back is known whole even when the
  // library hands its program back without a character map (a CFF one).
  std::map<std::pair<std::string, std::string>, std::u32string> cuts;
  void clear() {
    installed.clear();
    standard.clear();
  }
};

}  // namespace pdf_engine
