/*
 * Finds the letters drawn on a page by rendering it, recognising its text and cutting each
 * letter's ink out of the picture. The result is kept per page in the document and handed out as
 * shared, read-only sets. When given lines of known text, it looks for their characters among the
 * stored letters and renders alone each line that lacks some, adding what that yields. Letter
 * positions are pixels of the whole visible box's rendering, counted from its top left corner, and
 * are converted from page points through the stored box corner and scale.
 */
#include "replace/page_letters_store.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "editor/document_page.hpp"
#include "editor/page_geometry.hpp"
#include "ocr/text_recognition.hpp"
#include "raster/page_render.hpp"
#include "fonts/unicode_text.hpp"

namespace pdf_engine {

namespace {

// Pixels per page point: 12-point text is rendered 48 pixels to the em.
constexpr float kLetterScale = 4.0f;

// Rounding outwards keeps pixels that are only partly covered: a word from 10.3 to 20.2 gives 10
// to 21. Negative values become 0 first, as the result is unsigned.
std::uint64_t pixel_floor(float value) { return value <= 0 ? 0 : static_cast<std::uint64_t>(std::floor(value)); }
std::uint64_t pixel_ceil(float value) { return value <= 0 ? 0 : static_cast<std::uint64_t>(std::ceil(value)); }

// The run's box in the rendering, each edge raised to 0 when negative.
PixelRect run_box(const OcrLine& run) {
  // Starts inside out so that the first word sets every edge; an empty run would leave it so,
  // which is why the caller skips those.
  PixelRect box{std::numeric_limits<std::uint64_t>::max(), std::numeric_limits<std::uint64_t>::max(), 0, 0};
  for (const OcrWord& word : run) {
    box.x0 = std::min(box.x0, pixel_floor(word.left));
    box.y0 = std::min(box.y0, pixel_floor(word.top));
    box.x1 = std::max(box.x1, pixel_ceil(word.right));
    box.y1 = std::max(box.y1, pixel_ceil(word.bottom));
  }
  return box;
}

}  // namespace

namespace {

// The letters of the runs read in `picture`, placed in the rendering of the whole visible box,
// the runs numbered on from `first_run`.
std::vector<PageLetter> letters_of_picture(const RegionPicture& picture, const std::vector<OcrLine>& lines,
                                           std::uint32_t first_run) {
  std::vector<PageLetter> out;
  const BgraView view = bgra_view(picture);
  std::uint32_t run_number = first_run;
  for (const OcrLine& line : lines) {
    for (const OcrLine& run : merge_rows(line)) {
      if (run.empty()) continue;
      const std::optional<InkAnalysis> analysis = ink_mask(view, run_box(run));
      // A run without an ink analysis is passed over and takes no run number.
      if (!analysis) continue;
      std::vector<PageLetter> cut = ink_boxes_by_row(view, *analysis, run);
      for (PageLetter& letter : cut) {
        // Moves the letter from this picture's pixels to those of the whole rendering. A negative
        // origin adds nothing, because it could not be cast to an unsigned number.
        letter.left += static_cast<std::uint64_t>(std::max(0.0f, std::round(picture.origin_x)));
        letter.baseline += static_cast<std::uint64_t>(std::max(0.0f, std::round(picture.origin_y)));
        letter.run = run_number;
      }
      ++run_number;
      out.insert(out.end(), std::make_move_iterator(cut.begin()), std::make_move_iterator(cut.end()));
    }
  }
  return out;
}

// Appends to `read` without clearing it, so one string can gather several readings; each character
// is kept once, in the order first met.
void add_characters_read(const std::vector<OcrLine>& lines, std::u32string& read) {
  for (const OcrLine& line : lines) {
    for (const OcrWord& word : line) {
      for (const char32_t c : utf8_code_points(word.text)) {
        if (!is_unicode_white_space(c) && read.find(c) == std::u32string::npos) read.push_back(c);
      }
    }
  }
}

// The characters of `text` of which `letters` hold no letter from within `box`.
std::u32string characters_not_cut(const std::string& text, const PageLetters& letters, const PageRect& box) {
  // Also serves as the record of characters already found missing, so a repeated one is listed
  // once. A character that was cut elsewhere on the page but not inside the box still counts as
  // missing.
  std::u32string missing;
  for (const char32_t c : utf8_code_points(text)) {
    if (is_unicode_white_space(c) || missing.find(c) != std::u32string::npos) continue;
    const bool cut = std::any_of(letters.letters.begin(), letters.letters.end(), [&](const PageLetter& letter) {
      return letter.character == c && letter_within(letters, letter, box);
    });
    if (!cut) missing.push_back(c);
  }
  return missing;
}

}  // namespace

// Fails only when the page's own letters cannot be had; a line that cannot be rendered or
// recognised is skipped and the others go on.
EngineResult<std::shared_ptr<const PageLetters>> page_letters_with_lines(const PdfiumCalls& library, Document& document,
                                                                         std::uint32_t page,
                                                                         std::span<const ReadLineBox> lines) {
  auto stored = page_letters_for(library, document, page);
  if (!stored) return stored;
  std::shared_ptr<const PageLetters> letters = std::move(stored).value();
  if (lines.empty()) return letters;
  // Reading a line alone only adds letters: where it cannot be done, the page's letters stand.
  auto loaded = load_document_page(library, document.pdf.handle(), page);
  if (!loaded) return letters;
  const float scale = letters->scale;
  std::vector<PageLetter> added;
  std::uint32_t next_run = 0;
  // New runs are numbered past the highest one in use, so that letters of a line read alone are
  // not taken for part of a stored run.
  for (const PageLetter& letter : letters->letters) next_run = std::max(next_run, letter.run + 1);
  std::u32string read = letters->characters_read;
  for (const ReadLineBox& line : lines) {
    // Compared with the stored letters, not with those added during this call, so each line is
    // judged by its own box.
    const std::u32string missing = characters_not_cut(line.text, *letters, line.box);
    if (missing.empty()) continue;
    // The line with room around it: the recogniser reads a line poorly at the picture's edge.
    const float margin = 0.5f * std::fabs(line.box.top - line.box.bottom);
    // Rendered at the stored letters' scale, because the new letters join a set that has a single
    // scale for all its positions.
    auto rendered = render_page_region(library, loaded->get(), document.pdf.form(), line.box.left - margin,
                                       line.box.bottom - margin, line.box.right + margin, line.box.top + margin, scale);
    if (!rendered) continue;
    const RegionPicture& picture = rendered.value();
    auto read_alone = recognize_region(picture.pixels.data(), picture.width, picture.height, picture.scale);
    if (!read_alone) continue;
    // Characters are noted as read even when no letter of theirs can be cut below.
    add_characters_read(*read_alone, read);
    for (PageLetter& letter : letters_of_picture(picture, *read_alone, next_run)) {
      // The number moves on for letters that are not kept too, so run numbers may have gaps but
      // are not reused.
      next_run = std::max(next_run, letter.run + 1);
      if (missing.find(letter.character) != std::u32string::npos) added.push_back(std::move(letter));
    }
  }
  // `read` only ever grows, so equality means that nothing new was read and the stored set can be
  // returned unchanged.
  if (added.empty() && read == letters->characters_read) return letters;
  // Works on a copy: holders of the earlier shared set keep it as it was, while the document's
  // entry is replaced by the grown one.
  auto grown = std::make_shared<PageLetters>(*letters);
  grown->characters_read = std::move(read);
  grown->letters.insert(grown->letters.end(), std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
  document.page_letters[page] = grown;
  return std::shared_ptr<const PageLetters>(grown);
}

EngineResult<PageLetters> build_page_letters(const PdfiumCalls& library, const Document& document,
                                             std::uint32_t page) {
  PageLetters out;
  // The page is needed only inside the lambda, which also notes the box corner that later
  // conversions start from; recognition then works on the picture alone.
  EngineResult<RegionPicture> rendered = [&]() -> EngineResult<RegionPicture> {
    auto loaded = load_document_page(library, document.pdf.handle(), page);
    if (!loaded) return engine_failure(std::move(loaded).error());
    const PageGeometry geometry = page_geometry(library, loaded->get());
    // The geometry's width or height may be negative, so the edges are sorted before use. The top
    // edge is the one kept, since pixel rows count downwards from it.
    const float x0 = std::fmin(geometry.left, geometry.left + geometry.width);
    const float x1 = std::fmax(geometry.left, geometry.left + geometry.width);
    const float y0 = std::fmin(geometry.bottom, geometry.bottom + geometry.height);
    const float y1 = std::fmax(geometry.bottom, geometry.bottom + geometry.height);
    out.box_left = x0;
    out.box_top = y1;
    return render_page_region(library, loaded->get(), document.pdf.form(), x0, y0, x1, y1, kLetterScale);
  }();
  if (!rendered) return engine_failure(std::move(rendered).error());
  const RegionPicture& picture = rendered.value();

  auto lines = recognize_region(picture.pixels.data(), picture.width, picture.height, picture.scale);
  if (!lines) return engine_failure(std::move(lines).error());

  // Takes the scale the picture reports instead of the one asked for, so that positions match the
  // pixels really rendered.
  out.scale = picture.scale;
  out.letters = letters_of_picture(picture, *lines, 0);
  add_characters_read(*lines, out.characters_read);
  return out;
}

// Decided by the letter's horizontal centre and its baseline, so a letter whose ink sticks out of
// the box still belongs to it.
bool letter_within(const PageLetters& letters, const PageLetter& letter, const PageRect& box) {
  const float centre = static_cast<float>(letter.left) + 0.5f * static_cast<float>(letter.width);
  const auto baseline = static_cast<float>(letter.baseline);
  // With the corner at 0, 792 and scale 4, a box from 72 to 164 and 697.4 to 708.6 takes centres
  // from 288 to just under 656 and baselines from 333.6 to 378.4; text at baseline 700 stands at
  // 368. Leaving out the right edge gives a letter centred between two adjoining boxes to one of
  // them only.
  return (box.left - letters.box_left) * letters.scale <= centre &&
         centre < (box.right - letters.box_left) * letters.scale &&
         (letters.box_top - box.top) * letters.scale <= baseline &&
         baseline <= (letters.box_top - box.bottom) * letters.scale;
}

// A letter inside several boxes is returned once, and the order is that of the stored letters, not
// of the boxes.
std::vector<PageLetter> letters_within(const PageLetters& letters, std::span<const PageRect> boxes) {
  std::vector<PageLetter> out;
  for (const PageLetter& letter : letters.letters) {
    if (std::any_of(boxes.begin(), boxes.end(), [&](const PageRect& box) { return letter_within(letters, letter, box); })) {
      out.push_back(letter);
    }
  }
  return out;
}

// A stored set is returned without looking at the page again. A failed build stores nothing, so
// the next call tries afresh.
EngineResult<std::shared_ptr<const PageLetters>> page_letters_for(const PdfiumCalls& library, Document& document,
                                                                  std::uint32_t page) {
  if (const auto stored = document.page_letters.find(page); stored != document.page_letters.end()) {
    return stored->second;
  }
  auto built = build_page_letters(library, document, page);
  if (!built) return engine_failure(std::move(built).error());
  auto shared = std::make_shared<const PageLetters>(std::move(built).value());
  document.page_letters[page] = shared;
  return std::shared_ptr<const PageLetters>(shared);
}

}  // namespace pdf_engine
