#include "replace/drawn_line.hpp"

#include <cmath>

#include "fonts/glyph_rasteriser.hpp"
#include "fonts/replaced_text_font.hpp"
#include "fonts/unicode_text.hpp"
#include "replace/block_letters.hpp"
#include "replace/letters_layout.hpp"
#include "replace/line_over.hpp"
#include "replace/line_picture_placing.hpp"
#include "replace/page_objects.hpp"
#include "replace/picked_block.hpp"

namespace pdf_engine {

namespace {

// The size and stretch arrive with the block from the interface; a line cannot be set with a
// size or width that is not a positive number, nor on a baseline that is not a number.
bool usable_measures(const DrawnLineContext& context, const app_core::BlockLine& line, float baseline) {
  const auto positive = [](float value) { return std::isfinite(value) && value > 0; };
  return positive(line.size) && positive(context.stretch) && std::isfinite(baseline) &&
         std::isfinite(line.rect.left) && std::isfinite(line.rect.right);
}

void add_note(DrawnLineContext& context, const std::string& note) {
  if (context.notes != nullptr) context.notes->add(note);
}

InstalledPlacement placement_for(const DrawnLineContext& context, float size, float stretch, float x,
                                 float baseline) {
  InstalledPlacement placement;
  placement.size = size;
  placement.horizontal_scale = stretch;
  placement.x = x;
  placement.y = baseline;
  placement.color = {context.ink[0], context.ink[1], context.ink[2], 255};
  return placement;
}

EngineResult<void> set_real_text(DrawnLineContext& context, Document& document, FPDF_PAGE page,
                                 const std::string& text, const app_core::BlockLine& line, float baseline) {
  const PdfiumCalls& library = pdfium();
  auto chosen = choose_installed_font(library, document, page, text, context.fonts,
                                      placement_for(context, line.size, context.stretch, line.rect.left, baseline));
  if (!chosen) return engine_failure(std::move(chosen).error());
  if (!context.first_family || *context.first_family != chosen->family) {
    add_note(context, font_substituted_note(context.block_font_name, chosen->family));
  }
  auto placed = page_object_rect(library, page, chosen->index);
  if (!placed) return engine_failure(std::move(placed).error());
  const float shift = alignment_shift(context.align, line.rect.left, line.rect.right, placed->left, placed->right);
  if (shift_is_worth_making(shift)) {
    auto moved = shift_page_object(library, page, chosen->index, shift);
    if (!moved) return moved;
  }
  if (runs_past_edge(placed->left, placed->right, shift, 0.0f, context.page_right)) {
    add_note(context, kPastTheEdgeNote);
  }
  return {};
}

// The same text as an invisible text object where the picture's pen starts, at the size and
// stretch the letters were laid out with, so that the line can be searched and copied.
EngineResult<void> add_invisible_text(DrawnLineContext& context, Document& document, FPDF_PAGE page,
                                      const std::string& text, const LetterLineStyle& style, float pen_x,
                                      float baseline) {
  return set_invisible_text(context, document, page, text, style.size, style.stretch, pen_x, baseline);
}

EngineResult<void> draw_in_page_letters(DrawnLineContext& context, Document& document, FPDF_PAGE page,
                                        const std::string& text, const app_core::BlockLine& line, float baseline) {
  std::unique_ptr<GlyphRasteriser> font = GlyphRasteriser::parse(*context.font_bytes);
  if (font == nullptr) return engine_failure(kLayoutFontDidNotLoad);

  static const PageLetters no_letters;
  const PageLetters& letters = context.page_letters != nullptr ? *context.page_letters : no_letters;
  LetterLineStyle style;
  style.size = line.size;
  style.stretch = context.stretch;
  style.pixels_per_point = letters.scale;
  style.ink = context.ink;
  const std::u32string characters = utf8_code_points(text);
  // The size read from the scan can be off (a grey header, a footnote, text on a coloured box),
  // and then every letter of the block fails the height test: the block's own letters tell the
  // height its new letters must have. The line's width was measured apart and stands: the pen
  // then moves as the scan's letters do.
  const float factor = block_letter_size_factor(*font, characters, style, context.block_letters);
  style.size *= factor;
  style.stretch /= factor;
  auto laid_out = lay_out_in_letters(*font, characters, style, letters.letters, context.block_letters);
  if (!laid_out) return engine_failure(std::move(laid_out).error());
  auto composed = compose_line_picture(laid_out->pieces, context.ink);
  if (!composed) return engine_failure(std::move(composed).error());

  NoteList dropped;
  NoteList& notes = context.notes != nullptr ? *context.notes : dropped;
  const KeptEdges edges{context.align, line.rect.left, line.rect.right};
  auto pen_x = place_line_picture(pdfium(), document.pdf.handle(), page, *composed, letters.scale, edges, baseline,
                                  context.page_right, notes);
  if (!pen_x) return engine_failure(std::move(pen_x).error());

  auto layer = add_invisible_text(context, document, page, text, style, *pen_x, baseline);
  if (!layer) return layer;
  context.missing_letters += laid_out->missing;
  return {};
}

}  // namespace

EngineResult<void> set_invisible_text(DrawnLineContext& context, Document& document, FPDF_PAGE page,
                                      const std::string& text, float size, float stretch, float x, float baseline) {
  // No installed font writing it is no failure: the picture stays without a text layer.
  const PdfiumCalls& library = pdfium();
  auto chosen = choose_installed_font(library, document, page, text, context.fonts,
                                      placement_for(context, size, stretch, x, baseline));
  if (!chosen) return {};
  FPDF_PAGEOBJECT object = library.FPDFPage_GetObject(page, chosen->index);
  if (object == nullptr) return engine_failure(object_failure("find an object of the page"));
  if (!library.FPDFTextObj_SetTextRenderMode(object, FPDF_TEXTRENDERMODE_INVISIBLE)) {
    return engine_failure(object_failure("make the text invisible"));
  }
  return {};
}

std::string font_substituted_note(const std::string& block_font, const std::string& used_family) {
  return block_font + " is not on this computer, so the text is set in " + used_family + ".";
}

EngineResult<void> set_drawn_line(DrawnLineContext& context, Document& document, FPDF_PAGE page,
                                  const std::string& text, const app_core::BlockLine& line, float baseline) {
  if (!usable_measures(context, line, baseline)) return engine_failure(kUnusableBlockSentence);
  if (!context.font_bytes) return set_real_text(context, document, page, text, line, baseline);
  return draw_in_page_letters(context, document, page, text, line, baseline);
}

}  // namespace pdf_engine
