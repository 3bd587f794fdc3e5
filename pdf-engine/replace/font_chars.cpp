/*
 * Walks pages, then objects, then the code points of each text object, and collects them in a map
 * keyed by font identity. document_font_chars calls build_font_chars the first time and hands out
 * the stored map from then on. A lookup has to use a key made by font_identity, since the base
 * name alone misses fonts with an embedded program.
 */
#include "replace/font_chars.hpp"

#include <cstdio>
#include <functional>
#include <string_view>
#include <vector>

#include "editor/document_page.hpp"
#include "fonts/page_font_facts.hpp"
#include "fonts/unicode_text.hpp"
#include "text/text_runs.hpp"

namespace pdf_engine {

std::string font_identity(const PdfiumCalls& library, FPDF_FONT font) {
  std::string identity = base_font_name(library, font);
  if (const std::vector<uint8_t> program = read_font_program(library, font); !program.empty()) {
    // std::hash promises equal results only within one run of the program, so the identity is a
    // key for memory, not for storage.
    const size_t digest = std::hash<std::string_view>{}(
        std::string_view(reinterpret_cast<const char*>(program.data()), program.size()));
    // With a 64-bit size_t the longest tail is 1 + 16 + 1 + 20 characters and the ending null, 39
    // bytes.
    char tail[48];
    std::snprintf(tail, sizeof tail, "\n%zx:%zu", digest, program.size());
    identity += tail;
  }
  return identity;
}

RewritingCache build_font_chars(const PdfiumCalls& library, FPDF_DOCUMENT document) {
  RewritingCache facts;
  for (int index = 0;; ++index) {
    FPDF_PAGE page = library.FPDF_LoadPage(document, index);
    if (page == nullptr) break;
    LoadedPage held(library, page);
    FPDF_TEXTPAGE text_page = library.FPDFText_LoadPage(page);
    const int count = library.FPDFPage_CountObjects(page);
    for (int i = 0; i < count; ++i) {
      FPDF_PAGEOBJECT object = library.FPDFPage_GetObject(page, i);
      if (object == nullptr || library.FPDFPageObj_GetType(object) != FPDF_PAGEOBJ_TEXT) continue;
      FPDF_FONT font = library.FPDFTextObj_GetFont(object);
      if (font == nullptr) continue;
      auto& chars = facts[font_identity(library, font)];
      for (char32_t c : utf8_code_points(read_object_text(library, object, text_page))) chars.insert(c);
    }
    if (text_page != nullptr) library.FPDFText_ClosePage(text_page);
  }
  return facts;
}

const RewritingCache& document_font_chars(const PdfiumCalls& library, Document& document) {
  // Text edited after the first call does not change the map here.
  if (!document.rewriting_cache) document.rewriting_cache = build_font_chars(library, document.pdf.handle());
  return *document.rewriting_cache;
}

}  // namespace pdf_engine
