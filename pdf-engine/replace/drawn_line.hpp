#pragma once
// One line of new text over a covered line of text read from a picture. Two ways:
// - real text: a visible text object set in the first installed font able to write it, sized
//   and scaled across to match the scan, coloured like its ink, aligned to the kept edge;
// - page letters: the line laid out with the layout font and drawn in letters cut from the page
//   itself (from the font's outline where the page has none), composed into one picture in the
//   ink colour on transparent paper, its ink on the kept edge, followed by an invisible text
//   object with the same text so that the line can still be searched and copied.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/engine_error.hpp"
#include "engine/engine_state.hpp"
#include "engine/pdfium_binding.hpp"
#include "fonts/font_index.hpp"
#include "raster/ink_analysis.hpp"
#include "records/geometry.hpp"
#include "records/picked_text.hpp"
#include "replace/notes.hpp"
#include "replace/page_letters_store.hpp"

namespace pdf_engine {

// Made once per attempt by the block and shared by all of its lines.
struct DrawnLineContext {
  // With page letters: the page's letters and the bytes of the layout font's file (the first
  // installed font of the list). Without, neither; the line is then set as real text.
  std::shared_ptr<const PageLetters> page_letters;
  std::optional<std::vector<std::uint8_t>> font_bytes;
  // Copies of the page's letters that stand in the block's own lines.
  std::vector<PageLetter> block_letters;
  // How much wider (above 1) or narrower the scan's letters are than the font's own.
  float stretch = 1;
  // The user chose letters of the page; the way is decided by the font bytes being there.
  bool from_page = false;
  Rgb ink{0, 0, 0};
  app_core::Align align = app_core::Align::Left;
  // Tried in order: the real text, and the invisible text over page letters, take the first
  // that writes the line.
  std::vector<InstalledFont> fonts;
  // Characters the page had no letter for and were drawn from the font, in text order and once
  // per occurrence, over all lines of the block.
  std::u32string missing_letters;
  // The visible box's right edge, page points.
  float page_right = 0;
  // The attempt's notes; none is allowed (notes are then dropped).
  NoteList* notes = nullptr;
  // Family name of the list's first installed font; empty optional for an empty list.
  std::optional<std::string> first_family;
  // The name of the block's font, as the notes name it.
  std::string block_font_name;
};

// Sets `text` (without trailing white space, not blank) over `line`, whose rect's left and
// right are the edges to keep and whose size is the new text's size, on `baseline` (page
// points). New objects go at the end of the page's objects; the page is not regenerated.
EngineResult<void> set_drawn_line(DrawnLineContext& context, Document& document, FPDF_PAGE page,
                                  const std::string& text, const app_core::BlockLine& line, float baseline);

// `text` as an invisible text object in the first of the context's fonts that writes it, its
// baseline starting at (`x`, `baseline`), so that words drawn as pixels can be searched and
// copied. No font writing it is no failure: nothing is added.
EngineResult<void> set_invisible_text(DrawnLineContext& context, Document& document, FPDF_PAGE page,
                                      const std::string& text, float size, float stretch, float x, float baseline);

// The note when the line could not be set in the family of the first installed font.
std::string font_substituted_note(const std::string& block_font, const std::string& used_family);

inline constexpr const char* kLayoutFontDidNotLoad = "The font to lay the letters out with did not load.";

}  // namespace pdf_engine
