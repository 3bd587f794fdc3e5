#include "replace/drawn_block.hpp"

#include <algorithm>
#include <cmath>

#include "editor/document_page.hpp"
#include "editor/hex_color.hpp"
#include "editor/open_document.hpp"
#include "editor/page_geometry.hpp"
#include "engine/document_summary.hpp"
#include "fonts/font_aliases.hpp"
#include "fonts/font_matching.hpp"
#include "fonts/font_names.hpp"
#include "fonts/unicode_text.hpp"
#include "replace/block_letters.hpp"
#include "replace/block_over.hpp"
#include "replace/drawn_line.hpp"
#include "replace/drawn_words.hpp"
#include "replace/hidden_text.hpp"
#include "replace/object_colours.hpp"
#include "replace/page_letters_store.hpp"
#include "replace/page_objects.hpp"
#include "replace/paper_cover.hpp"
#include "replace/unchanged_lines.hpp"

namespace pdf_engine {

std::vector<InstalledFont> drawn_block_fonts(const FontIndex& index, const app_core::Block& block) {
  std::vector<InstalledFont> fonts;
  if (block.drawn) {
    // The matched face itself, else the font that stood in for it when it was matched.
    for (const std::string& key : keys_with_stand_ins(block.drawn->face)) {
      if (auto matched = find_font_by_key(index, key)) {
        fonts.push_back(std::move(*matched));
        break;
      }
    }
  }
  const FontFacts facts{block.font.name, block.font.family, block.font.bold,
                        block.font.italic, block.font.serif, block.font.mono};
  for (InstalledFont& font : find_installed_fonts(index, facts)) {
    const bool listed = std::any_of(fonts.begin(), fonts.end(),
                                    [&](const InstalledFont& held) { return held.path == font.path; });
    if (!listed) fonts.push_back(std::move(font));
  }
  return fonts;
}

std::string page_letters_note(std::u32string missing, const std::string& font_name) {
  std::sort(missing.begin(), missing.end());
  missing.erase(std::unique(missing.begin(), missing.end()), missing.end());
  std::string note = "Set in letters cut from this page.";
  if (missing.empty()) return note;
  std::string named;
  for (std::size_t i = 0; i < missing.size(); ++i) {
    if (i > 0) named += ", ";
    named += utf8_from_code_points(std::u32string_view(&missing[i], 1));
  }
  note += " It has no " + named;
  note += missing.size() == 1 ? ", so that one is drawn in " : ", so those are drawn in ";
  return note + font_name + ".";
}

namespace {

Rgb rgb_of(const std::array<std::uint8_t, 4>& colour) { return {colour[0], colour[1], colour[2]}; }

// The context shared by the block's lines. With page letters, the page's letters are taken (or
// cut and stored) before the layout font is looked for, so that they stay stored for the next
// replacement on the page even when this one has no font to lay them out with.
EngineResult<DrawnLineContext> drawn_line_context(const PdfiumCalls& library, Document& document,
                                                  const AttemptRequest& request, std::vector<InstalledFont> fonts) {
  const app_core::Block& block = request.block;
  const app_core::Drawn& drawn = *block.drawn;
  DrawnLineContext context;
  if (drawn.from_page) {
    std::vector<ReadLineBox> lines;
    std::vector<PageRect> boxes;
    for (const app_core::BlockLine& line : block.lines) {
      lines.push_back({line_box(line), line.text});
      boxes.push_back(line_box(line));
    }
    auto letters = page_letters_with_lines(library, document, block.page, lines);
    if (!letters) return engine_failure(std::move(letters).error());
    if (fonts.empty()) return engine_failure(kNoLayoutFontSentence);
    auto bytes = read_whole_file(fonts.front().path);
    if (!bytes) return engine_failure(kNoLayoutFontSentence);
    context.block_letters = letters_within(**letters, boxes);
    // Lines of the block's size stand in for the block's own where those lack a letter.
    const std::vector<PageLetter> same_size =
        letters_at_block_size((*letters)->letters, context.block_letters, rgb_of(parse_hex_color(block.font.color)));
    context.block_letters.insert(context.block_letters.end(), same_size.begin(), same_size.end());
    context.page_letters = std::move(letters).value();
    context.font_bytes = std::move(bytes).value();
  }
  context.stretch = drawn.stretch;
  context.from_page = drawn.from_page;
  context.ink = rgb_of(parse_hex_color(block.font.color));
  context.align = request.align;
  if (!fonts.empty()) context.first_family = fonts.front().family;
  context.fonts = std::move(fonts);
  context.block_font_name = block.font.name;
  return context;
}

// Covers and draws every line on the loaded page, takes the old hidden words away where the
// strategy says so, and regenerates the page's content.
EngineResult<void> cover_and_draw_lines(const PdfiumCalls& library, const AttemptRequest& request, Document& document,
                                        DrawnLineContext& context, const LineWeights& weights) {
  const app_core::Block& block = request.block;
  auto page = load_document_page(library, document.pdf.handle(), block.page);
  if (!page) return engine_failure(std::move(page).error());
  const PageGeometry geometry = page_geometry(library, page->get());
  context.page_right = std::fmax(geometry.left, geometry.left + geometry.width);

  // Lines left as they were keep their picture and their hidden words.
  std::vector<PageRect> boxes;
  boxes.reserve(block.lines.size());
  for (std::size_t i = 0; i < block.lines.size(); ++i)
    if (!line_left_as_it_was(block, request.texts, i)) boxes.push_back(line_box(block.lines[i]));
  // Found before anything is added: new objects go at the end, so these indices stay valid.
  const std::vector<std::size_t> hidden = find_hidden_text_in_boxes(library, page->get(), boxes);
  // Words kept on a line get invisible text where they stand, unless a cover leaves the line's
  // old invisible words in place.
  std::vector<bool> hidden_on_line(block.lines.size(), false);
  if (request.strategy == ReplaceStrategy::Over && !hidden.empty()) {
    for (std::size_t i = 0; i < block.lines.size(); ++i) {
      const PageRect one = line_box(block.lines[i]);
      hidden_on_line[i] = !find_hidden_text_in_boxes(library, page->get(), std::span(&one, 1)).empty();
    }
  }

  const Rgba paper = parse_hex_color(block.drawn->paper);
  for (std::size_t i = 0; i < block.lines.size(); ++i) {
    if (line_left_as_it_was(block, request.texts, i)) continue;
    const std::string text = line_text(request.texts, i);
    const app_core::BlockLine& line = block.lines[i];
    // Words kept at either end of the line keep the scan's own pixels.
    if (!is_blank_text(text)) {
      auto kept = set_changed_words(context, weights, document, page->get(), line, text, paper, !hidden_on_line[i]);
      if (!kept) return engine_failure(std::move(kept).error());
      if (*kept) continue;
    }
    auto covered = cover_rect(library, page->get(), line_box(line), paper);
    if (!covered) return covered;
    if (is_blank_text(text)) continue;
    auto drawn = set_drawn_line(context, document, page->get(), text, line, line.baseline);
    if (!drawn) return drawn;
  }

  for (const ExtraText& extra : extra_texts_below(block, request.texts)) {
    auto drawn = set_drawn_line(context, document, page->get(), extra.text, block.lines.back(), extra.baseline);
    if (!drawn) return drawn;
  }

  if (context.from_page && context.notes != nullptr) {
    // The letters the page lacks are drawn in the installed font the font button names.
    context.notes->add(page_letters_note(context.missing_letters, context.first_family.value_or(context.block_font_name)));
  }

  if (request.strategy != ReplaceStrategy::Over) {
    auto removed = remove_objects(library, page->get(), hidden);
    if (!removed) return removed;
    if (request.strategy == ReplaceStrategy::Recoloured) reapply_object_colours(library, page->get());
  }

  if (!library.FPDFPage_GenerateContent(page->get())) {
    return engine_failure(object_failure("write the page's new content"));
  }
  return {};
}

// TeX's own faces (Latin Modern) in the design sizes most text is set in: their strokes are
// thinner than those of any usual stand-in, as are those of the many scanned pages set in them,
// and the smaller sizes' strokes a little heavier than the larger ones'.
std::vector<InstalledFont> thin_stroke_fonts(const FontIndex& index, const app_core::BlockFont& font) {
  const std::string family = font.mono ? "lmmono" : font.serif ? "lmroman" : "lmsans";
  std::vector<std::string> styles;
  if (font.bold) styles = font.italic ? std::vector<std::string>{"bolditalic", "boldoblique"}
                                      : std::vector<std::string>{"bold"};
  else styles = font.italic ? std::vector<std::string>{"italic", "oblique"} : std::vector<std::string>{"regular"};
  std::vector<InstalledFont> fonts;
  for (const char* design_size : {"10", "9", "8", "7"}) {
    for (const std::string& style : styles) {
      if (auto found = find_font_by_key(index, family + design_size + style)) {
        fonts.push_back(std::move(*found));
        break;
      }
    }
  }
  return fonts;
}

// The fonts of the block's family in the weight it was not matched in: its row of the known
// families when there is one, else the closest installed fonts of that weight.
LineWeights line_weights(const FontIndex& index, const app_core::Block& block) {
  LineWeights weights;
  weights.line_bold = block.font.bold;
  app_core::Block other = block;
  other.font.bold = !block.font.bold;
  other.drawn->face.clear();
  for (const KnownFamily& row : KNOWN_FAMILIES) {
    if (row.family == block.font.family && row.bold == other.font.bold && row.italic == block.font.italic) {
      other.drawn->face = std::string(row.key);
      break;
    }
  }
  weights.other_fonts = drawn_block_fonts(index, other);
  weights.thin_fonts = thin_stroke_fonts(index, block.font);
  // Where the family has no face of the other weight the list starts with the same file.
  const std::vector<InstalledFont> own = drawn_block_fonts(index, block);
  if (!own.empty() && !weights.other_fonts.empty() && own.front().path == weights.other_fonts.front().path) {
    weights.other_fonts.clear();
  }
  return weights;
}

}  // namespace

EngineResult<app_core::EditReply> set_drawn_block(EngineState& state, const AttemptRequest& request) {
  const app_core::Block& block = request.block;
  if (!block.drawn) return engine_failure(kNotDrawnBlockSentence);
  if (block.lines.empty()) return engine_failure(kPickedTextEmptySentence);
  if (state.library == nullptr) return engine_failure(kEngineNotRunningSentence);
  const PdfiumCalls& library = *state.library;
  std::vector<InstalledFont> fonts = drawn_block_fonts(engine_font_index(state), block);
  const LineWeights weights = line_weights(engine_font_index(state), block);

  auto document = attempt_document(state, request.id, block);
  if (!document) return engine_failure(std::move(document).error());
  Document& doc = **document;

  auto context = drawn_line_context(library, doc, request, std::move(fonts));
  if (!context) return engine_failure(std::move(context).error());
  NoteList notes;
  context->notes = &notes;
  auto done = cover_and_draw_lines(library, request, doc, *context, weights);
  if (!done) return engine_failure(std::move(done).error());
  record_attempt_change(doc, block.page);
  return app_core::EditReply{document_summary(doc), notes.joined()};
}

}  // namespace pdf_engine
