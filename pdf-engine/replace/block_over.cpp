/*
 * Replaces a block's text by painting over its old lines and setting the new ones on the same
 * baselines. Each changed line is covered and, unless its new text is blank, set with the line's
 * first page object as reference; texts beyond the block's lines go below the last one. The page's
 * content is regenerated once at the end, and only then is the change recorded. The first failing
 * step ends the run and its error is passed up.
 */
#include "replace/block_over.hpp"

#include "editor/document_page.hpp"
#include "editor/page_geometry.hpp"
#include "engine/document_summary.hpp"
#include "fonts/unicode_text.hpp"
#include "replace/edit_band.hpp"
#include "replace/line_over.hpp"
#include "replace/page_objects.hpp"
#include "replace/paper_cover.hpp"
#include "replace/unchanged_lines.hpp"

namespace pdf_engine {

std::string line_text(const std::vector<std::string>& texts, std::size_t i) {
  if (i >= texts.size()) return {};
  // Trimming works on code points, so a white space character of several UTF-8 bytes goes as a
  // whole; leading spaces stay.
  std::u32string points = utf8_code_points(texts[i]);
  while (!points.empty() && is_unicode_white_space(points.back())) points.pop_back();
  return utf8_from_code_points(points);
}

bool is_blank_text(const std::string& text) { return trim_unicode_white_space(text).empty(); }

std::vector<ExtraText> extra_texts_below(const app_core::Block& block, const std::vector<std::string>& texts) {
  std::vector<ExtraText> out;
  if (block.lines.empty()) return out;
  const float spacing = extra_line_spacing(block);
  float baseline = block.lines.back().baseline;
  for (std::size_t i = block.lines.size(); i < texts.size(); ++i) {
    std::string text = line_text(texts, i);
    // Skipped before the baseline moves, so a blank text leaves no gap: with a last baseline of
    // 100 and a spacing of 12, the extras a, blank, b land at 88 and 76.
    if (is_blank_text(text)) continue;
    baseline -= spacing;
    out.push_back({std::move(text), baseline});
  }
  return out;
}

namespace {

// Covers and sets every line on the loaded page and regenerates its content.
EngineResult<void> cover_and_set_lines(const AttemptRequest& request, Document& doc,
                                       const TextFontChooser& choose_font, NoteList& notes) {
  const app_core::Block& block = request.block;
  const PdfiumCalls& library = pdfium();
  auto page = load_document_page(library, doc.pdf.handle(), block.page);
  if (!page) return engine_failure(std::move(page).error());
  const PageGeometry geometry = page_geometry(library, page->get());

  const LineOverContext context{choose_font, request.align, std::fmin(geometry.left, geometry.left + geometry.width),
                                std::fmax(geometry.left, geometry.left + geometry.width), &notes};

  for (std::size_t i = 0; i < block.lines.size(); ++i) {
    const app_core::BlockLine& line = block.lines[i];
    if (line_left_as_it_was(block, request.texts, i)) continue;
    const PageRect box = line_box(line);
    // The colour is sampled from request.before and not from the page being edited, so covers
    // already laid cannot tint it.
    auto covered = cover_rect(library, page->get(), box, sample_paper_colour(request.before, box));
    if (!covered) return covered;
    const std::string text = line_text(request.texts, i);
    // Tested after covering: a line whose text was emptied is painted over and nothing is set on
    // it.
    if (is_blank_text(text)) continue;
    if (line.objects.empty()) return engine_failure(kEmptyLineSentence);
    auto set = set_line_over(context, doc, page->get(), static_cast<int>(line.objects.front()), text,
                             line.rect.left, line.rect.right, line.baseline);
    if (!set) return set;
  }

  if (!block.lines.empty() && request.texts.size() > block.lines.size()) {
    const app_core::BlockLine& last = block.lines.back();
    if (last.objects.empty()) return engine_failure(kEmptyLineSentence);
    // Extra lines borrow the last line's first object and its left and right edges; only the
    // baseline is their own, and nothing is covered for them.
    for (const ExtraText& extra : extra_texts_below(block, request.texts)) {
      auto set = set_line_over(context, doc, page->get(), static_cast<int>(last.objects.front()), extra.text,
                               last.rect.left, last.rect.right, extra.baseline);
      if (!set) return set;
    }
  }

  // PDFium keeps object changes in the loaded page only until its content is generated; without
  // this call they would be lost on saving.
  if (!library.FPDFPage_GenerateContent(page->get())) {
    return engine_failure(object_failure("write the page's new content"));
  }
  return {};
}

}  // namespace

EngineResult<app_core::EditReply> set_block_over(EngineState& state, const AttemptRequest& request,
                                                 const TextFontChooser& choose_font) {
  const app_core::Block& block = request.block;
  auto document = attempt_document(state, request.id, block);
  if (!document) return engine_failure(std::move(document).error());
  Document& doc = **document;
  NoteList notes;
  notes.add(kCoverNote);
  auto done = cover_and_set_lines(request, doc, choose_font, notes);
  if (!done) return engine_failure(std::move(done).error());
  record_attempt_change(doc, block.page);
  return app_core::EditReply{document_summary(doc), notes.joined()};
}

}  // namespace pdf_engine
