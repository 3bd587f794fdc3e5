// A page's objects in drawing order, parsed from its content stream, and the writing of new
// content from them.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/page_object.hpp"
#include "model/show_learning.hpp"

namespace folvane_pdf::model {

// A font text is set in: MuPDF's loaded font and the font dictionary it came from. Every FPDF_FONT
// points at one: the fonts a page's text uses (held by its model, never closed by the caller) and
// the fonts added for new text (FontHandle, made by FPDFText_Load*Font, freed by FPDFFont_Close).
struct PageFont {
  std::shared_ptr<pdf_font_desc> desc;
  std::shared_ptr<pdf_obj> dict;  // null when the dictionary could not be found again
  bool added_for_new_text = false;  // a FontHandle
  // Glyph id to character from the embedded program's Unicode cmap, read on first need.
  mutable bool program_map_read = false;
  mutable std::unordered_map<int, char32_t> program_map;
  // The advance of the font's space in em (0 when it has none), read on first need.
  mutable bool space_read = false;
  mutable float space_em = 0;
  // The embedded OpenType file's bytes, empty for a font embedded otherwise; read on first need.
  mutable bool opentype_file_read = false;
  mutable std::vector<unsigned char> opentype_file;
  // What setting text in this font learned from each of the page's shows in it, by show.
  mutable std::unordered_map<const TextShow*, ShowLearning> learned;
};

class PageModel {
 public:
  // Parses the page's content. Null on failure, with the reason in `error`. Reading stops with
  // kOutOfTime once `cookie` is aborted (a watchdog's time limit).
  static std::unique_ptr<PageModel> parse(fz_context* ctx, pdf_document* doc, pdf_obj* page,
                                          std::string* error, fz_cookie* cookie = nullptr);
  ~PageModel();

  // The content stream text for the objects as they are now, and the resources it needs added.
  struct Output {
    std::string content;
    std::vector<std::pair<std::string, pdf_obj*>> new_xobjects;    // kept references
    std::vector<std::pair<std::string, pdf_obj*>> new_extgstates;  // kept references
    std::vector<std::pair<std::string, pdf_obj*>> new_fonts;       // kept references
  };
  // Writes one new content stream for the page. False with `error` on failure; the page is then
  // as it was. Writing stops with kOutOfTime once `cookie` is aborted.
  bool generate(std::string* error, fz_cookie* cookie = nullptr);
  // parse's and generate's error once their cookie was aborted.
  static constexpr const char* kOutOfTime =
      "The page's content takes longer to read or write than one change may take.";
  // parse's error when reading the content ran out of the memory MuPDF may hold.
  static constexpr const char* kOutOfMemory = "The page's content needs more memory than one change may take.";
  // generate's error for a page that would not be drawn the same if written again (text shown
  // without a font after text with one, inline image data that would lose its filter or be cut
  // short, a position that arithmetic took to 2^31 or more).
  static constexpr const char* kNotWritableAgain =
      "The page holds content that would not be drawn the same if it were written again, so it "
      "is left as it was.";
  // Only the text, for tests and benchmarks; resources are neither made nor added.
  std::string content_text();

  fz_context* ctx() const { return ctx_; }
  pdf_document* doc() const { return doc_; }
  pdf_obj* page() const { return page_; }

  std::vector<std::unique_ptr<PageObject>> objects;

  // The fonts met while parsing, one entry per loaded font; entries live as long as the model.
  std::vector<std::unique_ptr<PageFont>> fonts;
  // The entry for a loaded font; null when the parser never met it.
  const PageFont* font_of(const pdf_font_desc* desc) const;
  void remember_font(fz_context* ctx, pdf_font_desc* desc, pdf_obj* dict);

 private:
  PageModel(fz_context* ctx, pdf_document* doc, pdf_obj* page);
  fz_context* ctx_;
  pdf_document* doc_;
  pdf_obj* page_;  // kept
};

// Drop helpers for MuPDF objects held in shared pointers; the library's one context outlives them.
std::shared_ptr<pdf_font_desc> share_font(fz_context* ctx, pdf_font_desc* font);
std::shared_ptr<fz_image> share_image(fz_context* ctx, fz_image* image);
std::shared_ptr<pdf_obj> share_obj(fz_context* ctx, pdf_obj* obj);

}  // namespace folvane_pdf::model
