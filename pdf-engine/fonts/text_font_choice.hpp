#pragma once
// Writing one line of new text in a font that really writes it.
//
// A font is tried for real: its text object is created, placed and read back from the page; if
// the read-back text does not match (ignoring white space), the object is removed and the next
// font gets its turn.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine_error.hpp"
#include "engine/engine_state.hpp"
#include "engine/pdfium_binding.hpp"
#include "fonts/font_facts.hpp"
#include "fonts/font_index.hpp"
#include "records/new_text.hpp"

namespace pdf_engine {

// The PDF transform from text space to page space; (e, f) is the baseline start.
struct PlacementMatrix {
  float a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
  bool operator==(const PlacementMatrix&) const = default;
};

using FillColor = std::array<uint8_t, 4>;  // red, green, blue, alpha

enum class FontTrial { Accepted, Rejected };

// How the old text was painted, for new text that stands in for it: its render mode, and for a
// mode that strokes, its stroke colour and how wide its strokes are on the page.
struct TextPainting {
  int render_mode = 0;
  FillColor stroke_color{0, 0, 0, 255};
  float stroke_width = -1;  // page points; below 0 when not known
};

// One trial of a loaded font: the object made, its text set, placed, coloured (and, when given,
// painted as the old text was: its render mode, stroke colour and stroke width on the page; a
// refusal of those is ignored), put on the page as its last object and read
// back. Accepted leaves it there; Rejected takes it off again, leaving the page's objects as they
// were. A library call that fails gives its sentence, and no further font should be tried.
EngineResult<FontTrial> try_text_font(const PdfiumCalls& library, FPDF_DOCUMENT document, FPDF_PAGE page,
                                      FPDF_FONT font, std::string_view line, float size,
                                      const PlacementMatrix& matrix, const FillColor& color,
                                      const std::optional<TextPainting>& painting = std::nullopt);

// The text without its white-space characters (Unicode White_Space); everything else kept.
std::u32string strip_white_space(std::u32string_view text);
// Whether the two texts are the same once white space is taken out of both.
bool same_text_ignoring_space(std::string_view a, std::string_view b);

// The standard PDF font for a family (Helvetica, Times or Courier in any ASCII case, blanks
// around it trimmed) in the style asked for; none for any other family.
std::optional<std::string> standard_font_name(std::string_view family, bool bold, bool italic);

// The installed-font request for a family: after its standard font failed, the fallback family
// of the standard family (Arial, Times New Roman with serif, Courier New with mono); else the
// family itself with neither flag.
FontFacts installed_font_request(std::string_view family, bool bold, bool italic, bool after_standard);

// The written line's font: none for a standard font, else the installed font's display name;
// and, when that font writes only part of the line, the characters it lacks and the installed
// fonts that set them instead, in the order they were used.
struct WrittenFont {
  std::optional<std::string> family{};
  std::u32string lacking{};
  std::vector<std::string> stand_ins{};
};

// Writes one line of new text on the page: in the family's standard font when it is one and
// writes the line, else in the first installed font for the request that writes it, subset and
// embedded. When the family asked for writes only some of its characters, it keeps them and each
// stretch it lacks goes, as an object of its own after the one before, to the first installed
// font for the request (same class and weight first) that writes it. "No font on this computer
// writes that text." when none does.
EngineResult<WrittenFont> new_text_object(const PdfiumCalls& library, Document& document, FPDF_PAGE page,
                                          std::string_view line, const app_core::NewText& text, float size,
                                          const PlacementMatrix& matrix, const FillColor& color,
                                          const FontIndex& fonts);

}  // namespace pdf_engine
