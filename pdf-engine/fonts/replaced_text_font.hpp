#pragma once
// The font for new text replacing a text object: of the installed fonts able to write the new
// text, the nearest match for the old object's font; size, position, slant, colour and render
// mode are taken from the old object unchanged.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "engine/engine_error.hpp"
#include "engine/engine_state.hpp"
#include "engine/pdfium_binding.hpp"
#include "fonts/font_facts.hpp"
#include "fonts/font_index.hpp"
#include "fonts/text_font_choice.hpp"

namespace pdf_engine {

// The installed fonts to try for a font's facts, best first (find_installed_fonts over the
// engine's index, for the text replacement).
using CandidateFinder = std::function<std::vector<InstalledFont>(const FontFacts&)>;

struct ChosenTextFont {
  int index = -1;                   // the new object's place: the page's last object
  std::optional<std::string> note;  // when the font is not the page's own
};

// Adds the new text as a text object in the first candidate font for the old object's font
// facts that reads it back; `baseline` (not NaN) replaces the old matrix's f. The old object is
// left as it is. "The page changed while it was edited." when the index holds no text object.
EngineResult<ChosenTextFont> choose_text_font(const PdfiumCalls& library, Document& document, FPDF_PAGE page,
                                              int old_index, std::string_view text, float baseline,
                                              const CandidateFinder& finder);

struct InstalledPlacement {
  float size = 12;
  float horizontal_scale = 1;
  float x = 0, y = 0;  // baseline start in page space
  FillColor color{0, 0, 0, 255};
};

struct ChosenInstalledFont {
  int index = -1;
  std::string family;
};

// Adds the text in the first of the given fonts that reads it back, for text with no old object
// to copy (read from a picture and set anew): matrix (scale, 0, 0, 1, x, y), no render mode.
EngineResult<ChosenInstalledFont> choose_installed_font(const PdfiumCalls& library, Document& document,
                                                        FPDF_PAGE page, std::string_view text,
                                                        const std::vector<InstalledFont>& fonts,
                                                        const InstalledPlacement& placement);

// The text's distinct characters that are not white space, in the order they first occur.
std::u32string text_char_set(std::string_view text);

// The name in full lower case without blanks, hyphens and underscores.
std::string loose_font_key(std::string_view name);

}  // namespace pdf_engine
