#include "fonts/text_font_choice.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include <unicode/uchar.h>

#include "fonts/font_embedding.hpp"
#include "fonts/font_name_key.hpp"
#include "fonts/font_names.hpp"
#include "fonts/glyph_rasteriser.hpp"
#include "fonts/serif_judgement.hpp"
#include "fonts/unicode_text.hpp"
#include "text/line_direction.hpp"

namespace pdf_engine {

namespace {

std::u16string utf16_of(std::string_view text) {
  std::u16string units;
  for (char32_t c : utf8_code_points(text)) {
    if (c >= 0x10000) {
      units += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      units += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      units += static_cast<char16_t>(c);
    }
  }
  return units;
}

// UTF-16 to UTF-8; broken UTF-16 gives an empty string.
std::string utf8_of(const std::u16string& units) {
  std::u32string points;
  for (size_t i = 0; i < units.size(); ++i) {
    char32_t unit = units[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      points += 0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      return "";
    } else {
      points += unit;
    }
  }
  return utf8_from_code_points(points);
}

EngineError library_failure(const PdfiumCalls& library) {
  return pdf_error_message(library_error_from_code(library.FPDF_GetLastError()));
}

EngineError binding_failure(const char* what) {
  return pdf_error_message(BindingFailure{std::string("The PDF library could not ") + what + "."});
}

// The text the page reads for the object, through a text page of the page.
std::string read_back(const PdfiumCalls& library, FPDF_PAGE page, FPDF_PAGEOBJECT object) {
  FPDF_TEXTPAGE text_page = library.FPDFText_LoadPage(page);
  if (text_page == nullptr) return "";
  std::u16string units;
  unsigned long bytes = library.FPDFTextObj_GetText(object, text_page, nullptr, 0);
  if (bytes >= 2) {
    std::vector<FPDF_WCHAR> buffer(bytes / 2);
    if (library.FPDFTextObj_GetText(object, text_page, buffer.data(), bytes) == bytes) {
      for (FPDF_WCHAR unit : buffer) {
        if (unit == 0) break;
        units += static_cast<char16_t>(unit);
      }
    }
  }
  library.FPDFText_ClosePage(text_page);
  return utf8_of(units);
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] + 32) : a[i];
    if (x != b[i]) return false;
  }
  return true;
}

struct StandardFamily {
  const char* key;
  const char* names[4];  // regular, bold, italic, bold italic
  const char* fallback;
  bool serif, mono;
};

constexpr StandardFamily kStandardFamilies[] = {
    {"helvetica", {"Helvetica", "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique"}, "Arial", false, false},
    {"times", {"Times-Roman", "Times-Bold", "Times-Italic", "Times-BoldItalic"}, "Times New Roman", true, false},
    {"courier", {"Courier", "Courier-Bold", "Courier-Oblique", "Courier-BoldOblique"}, "Courier New", false, true},
};

const StandardFamily* standard_family(std::string_view family) {
  std::string_view trimmed = trim_unicode_white_space(family);
  for (const StandardFamily& standard : kStandardFamilies)
    if (equals_ignoring_ascii_case(trimmed, standard.key)) return &standard;
  return nullptr;
}

FPDF_FONT standard_font(const PdfiumCalls& library, Document& document, const std::string& name) {
  auto& loaded = document.font_cache.standard;
  if (auto found = loaded.find(name); found != loaded.end()) return found->second;
  FPDF_FONT font = library.FPDFText_LoadStandardFont(document.pdf.handle(), name.c_str());
  if (font == nullptr) return nullptr;
  document.pdf.keep_font(font);
  loaded.emplace(name, font);
  return font;
}


// Sets the request's serif and mono flags, when it has neither, from the installed font found
// first for it (its name, else its program); true when that changed the request.
bool judge_font_class(FontFacts& request, const InstalledFont& first) {
  if (request.serif || request.mono) return false;
  const std::string key = font_name_key(first.family);
  for (std::string_view word : {"mono", "courier", "typewriter", "consol", "code"})
    if (key.find(word) != std::string::npos) return request.mono = true;
  SerifLook look = serif_from_name(first.family);
  if (look == SerifLook::Unknown) {
    std::ifstream in(first.path, std::ios::binary);
    const std::vector<std::uint8_t> program{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    look = serif_from_program_tables(program);
    if (look == SerifLook::Unknown) look = serif_from_glyph_shapes(program);
  }
  return request.serif = look == SerifLook::Serif;
}

// Whether an installed font's name shows the face asked for (bold, italic) and no other.
bool shows_face(const InstalledFont& font, const FontFacts& request) {
  const std::string key = font_name_key(font.family);
  const bool bold = key.find("bold") != std::string::npos || key.find("black") != std::string::npos;
  const bool italic = key.find("italic") != std::string::npos || key.find("oblique") != std::string::npos;
  return bold == request.bold && italic == request.italic;
}

// The fonts that may set what the chosen one lacks: the request's other candidates and the
// last resorts in the face asked for, those that show that face first, each in its order.
std::vector<InstalledFont> stand_ins_by_face(const FontIndex& fonts, const FontFacts& request,
                                             const std::vector<InstalledFont>& candidates) {
  std::vector<InstalledFont> all(candidates.begin() + 1, candidates.end());
  FontFacts last_resort{"Segoe UI", "Segoe UI", request.bold, request.italic, false, false};
  for (InstalledFont& font : find_installed_fonts(fonts, last_resort))
    if (font.path != candidates.front().path && std::find(all.begin(), all.end(), font) == all.end())
      all.push_back(std::move(font));
  std::stable_partition(all.begin(), all.end(), [&](const InstalledFont& f) { return shows_face(f, request); });
  return all;
}

// One stretch of a line: its characters, and whether the first font writes them (white space
// goes with the stretch it stands in).
struct LineStretch {
  std::u32string text;
  bool own = true;
};

// A combining mark stays with the letter before it, in whatever font draws that letter.
std::vector<LineStretch> stretches_by_font(std::u32string_view line, const GlyphRasteriser& font) {
  std::vector<LineStretch> stretches;
  for (char32_t c : line) {
    const bool joins = is_unicode_white_space(c) || (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_M_MASK) != 0;
    const bool own = joins || font.glyph_id(c) != 0;
    if (stretches.empty() || (!joins && stretches.back().own != own)) stretches.push_back({{}, own});
    stretches.back().text += c;
  }
  return stretches;
}

// The line in stretches, each an object of its own placed where the one before ends: the
// first candidate's where it writes them, the first other candidate that writes a stretch
// elsewhere. None when the first candidate writes none or all of the line (nothing is added then).
EngineResult<std::optional<WrittenFont>> write_in_parts(const PdfiumCalls& library, Document& document,
                                                        FPDF_PAGE page, std::string_view line,
                                                        const InstalledFont& chosen,
                                                        const std::vector<InstalledFont>& stand_ins, float size,
                                                        PlacementMatrix matrix, const FillColor& color) {
  std::unique_ptr<GlyphRasteriser> first = GlyphRasteriser::read(chosen.path);
  // Objects follow each other left to right: a line with right-to-left letters stays whole.
  if (!first || strong_letters(line).right_to_left > 0) return std::optional<WrittenFont>{};
  std::vector<InstalledFont> candidates{chosen};
  candidates.insert(candidates.end(), stand_ins.begin(), stand_ins.end());
  const std::vector<LineStretch> stretches = stretches_by_font(utf8_code_points(line), *first);
  const bool some_own = std::any_of(stretches.begin(), stretches.end(), [](const LineStretch& s) {
    return s.own && !strip_white_space(s.text).empty();
  });
  if (stretches.size() < 2 || !some_own) return std::optional<WrittenFont>{};
  WrittenFont written{candidates.front().family, {}, {}};
  for (const LineStretch& stretch : stretches) {
    const std::string part = utf8_from_code_points(stretch.text);
    bool placed = false;
    for (std::size_t k = stretch.own ? 0 : 1; k < candidates.size() && !placed; ++k) {
      FPDF_FONT font = embed_font_for_text(library, document, candidates[k].path, part);
      if (font == nullptr) continue;
      auto trial = try_text_font(library, document.pdf.handle(), page, font, part, size, matrix, color);
      if (!trial) return app_core::unexpected(std::move(trial).error());
      if (*trial == FontTrial::Rejected) continue;
      placed = true;
      if (k > 0) {
        for (char32_t c : strip_white_space(stretch.text))
          if (written.lacking.find(c) == std::u32string::npos) written.lacking += c;
        if (std::find(written.stand_ins.begin(), written.stand_ins.end(), candidates[k].family) == written.stand_ins.end())
          written.stand_ins.push_back(candidates[k].family);
      }
      // The next stretch starts where this one's advances end.
      FPDF_PAGEOBJECT object = library.FPDFPage_GetObject(page, library.FPDFPage_CountObjects(page) - 1);
      FS_POINTF start{}, end{};
      if (object == nullptr || !library.FPDFTextObj_GetAdvanceSpan(object, &start, &end))
        return app_core::unexpected(binding_failure("measure the new text"));
      matrix.e = end.x, matrix.f = end.y;
    }
    if (!placed) return engine_failure("No font on this computer writes that text.");
  }
  return std::optional<WrittenFont>{std::move(written)};
}

// Modes 1, 2, 5 and 6 stroke the glyphs' outlines.
bool strokes(int render_mode) { return render_mode == 1 || render_mode == 2 || render_mode == 5 || render_mode == 6; }

// The new object's line width is in its own space, which `matrix` scales to the page: the width
// is set so that its strokes are as wide on the page as the old text's, whatever its matrix.
void set_painting(const PdfiumCalls& library, FPDF_PAGEOBJECT object, const TextPainting& painting,
                  const PlacementMatrix& matrix) {
  library.FPDFTextObj_SetTextRenderMode(object, painting.render_mode);
  if (!strokes(painting.render_mode)) return;
  const FillColor& c = painting.stroke_color;
  library.FPDFPageObj_SetStrokeColor(object, c[0], c[1], c[2], c[3]);
  const float scale = std::sqrt(std::fabs(matrix.a * matrix.d - matrix.b * matrix.c));
  if (painting.stroke_width >= 0 && scale > 0 && std::isfinite(painting.stroke_width / scale))
    library.FPDFPageObj_SetStrokeWidth(object, painting.stroke_width / scale);
}

}  // namespace

std::u32string strip_white_space(std::u32string_view text) {
  std::u32string kept;
  for (char32_t c : text)
    if (!is_unicode_white_space(c)) kept += c;
  return kept;
}

bool same_text_ignoring_space(std::string_view a, std::string_view b) {
  return strip_white_space(utf8_code_points(a)) == strip_white_space(utf8_code_points(b));
}

std::optional<std::string> standard_font_name(std::string_view family, bool bold, bool italic) {
  const StandardFamily* standard = standard_family(family);
  if (!standard) return std::nullopt;
  return standard->names[(bold ? 1 : 0) + (italic ? 2 : 0)];
}

FontFacts installed_font_request(std::string_view family, bool bold, bool italic, bool after_standard) {
  FontFacts facts;
  const StandardFamily* standard = after_standard ? standard_family(family) : nullptr;
  facts.name = standard ? standard->fallback : std::string(trim_unicode_white_space(family));
  facts.family = facts.name;
  facts.bold = bold;
  facts.italic = italic;
  facts.serif = standard && standard->serif;
  facts.mono = standard && standard->mono;
  return facts;
}

EngineResult<FontTrial> try_text_font(const PdfiumCalls& library, FPDF_DOCUMENT document, FPDF_PAGE page,
                                      FPDF_FONT font, std::string_view line, float size,
                                      const PlacementMatrix& matrix, const FillColor& color,
                                      const std::optional<TextPainting>& painting) {
  FPDF_PAGEOBJECT object = library.FPDFPageObj_CreateTextObj(document, font, size);
  if (object == nullptr) return app_core::unexpected(library_failure(library));
  std::u16string units = utf16_of(line);
  if (!library.FPDFText_SetText(object, reinterpret_cast<const FPDF_WCHAR*>(units.c_str()))) {
    EngineError failure = library_failure(library);
    library.FPDFPageObj_Destroy(object);
    return app_core::unexpected(std::move(failure));
  }
  library.FPDFPageObj_Transform(object, matrix.a, matrix.b, matrix.c, matrix.d, matrix.e, matrix.f);
  if (!library.FPDFPageObj_SetFillColor(object, color[0], color[1], color[2], color[3])) {
    EngineError failure = library_failure(library);
    library.FPDFPageObj_Destroy(object);
    return app_core::unexpected(std::move(failure));
  }
  if (painting) set_painting(library, object, *painting, matrix);
  const int before = library.FPDFPage_CountObjects(page);
  library.FPDFPage_InsertObject(page, object);
  const int count = library.FPDFPage_CountObjects(page);
  // Inserting answers nothing: an object count that did not grow means the page refused it,
  // and the object is still ours to destroy.
  if (count != before + 1 || library.FPDFPage_GetObject(page, count - 1) != object) {
    library.FPDFPageObj_Destroy(object);
    return app_core::unexpected(binding_failure("put the new text on the page"));
  }
  if (same_text_ignoring_space(line, read_back(library, page, object))) return FontTrial::Accepted;
  FPDF_PAGEOBJECT last = library.FPDFPage_GetObject(page, count - 1);
  if (last == nullptr || !library.FPDFPage_RemoveObject(page, last))
    return app_core::unexpected(binding_failure("take the rejected text off the page"));
  library.FPDFPageObj_Destroy(last);
  return FontTrial::Rejected;
}

EngineResult<WrittenFont> new_text_object(const PdfiumCalls& library, Document& document, FPDF_PAGE page,
                                          std::string_view line, const app_core::NewText& text, float size,
                                          const PlacementMatrix& matrix, const FillColor& color,
                                          const FontIndex& fonts) {
  FPDF_DOCUMENT pdf = document.pdf.handle();
  bool after_standard = false;
  if (std::optional<std::string> name = standard_font_name(text.family, text.bold, text.italic)) {
    FPDF_FONT font = standard_font(library, document, *name);
    if (font == nullptr) return app_core::unexpected(library_failure(library));
    auto trial = try_text_font(library, pdf, page, font, line, size, matrix, color);
    if (!trial) return app_core::unexpected(std::move(trial).error());
    if (*trial == FontTrial::Accepted) return WrittenFont{};
    after_standard = true;
  }
  FontFacts request = installed_font_request(text.family, text.bold, text.italic, after_standard);
  std::vector<InstalledFont> candidates = find_installed_fonts(fonts, request);
  // The class of the font asked for (serif, mono) decides which fonts stand in for it.
  if (!candidates.empty() && judge_font_class(request, candidates.front()))
    candidates = find_installed_fonts(fonts, request);
  // The family asked for sets the whole line when it can; when it writes only a part, it keeps
  // that part and the rest goes to the fonts after it.
  if (!candidates.empty()) {
    FPDF_FONT font = embed_font_for_text(library, document, candidates.front().path, line);
    if (font != nullptr) {
      auto trial = try_text_font(library, pdf, page, font, line, size, matrix, color);
      if (!trial) return app_core::unexpected(std::move(trial).error());
      if (*trial == FontTrial::Accepted) return WrittenFont{candidates.front().family};
    }
    auto in_parts = write_in_parts(library, document, page, line, candidates.front(),
                                   stand_ins_by_face(fonts, request, candidates), size, matrix, color);
    if (!in_parts) return app_core::unexpected(std::move(in_parts).error());
    if (*in_parts) return std::move(**in_parts);
  }
  for (const InstalledFont& installed : candidates) {
    FPDF_FONT font = embed_font_for_text(library, document, installed.path, line);
    if (font == nullptr) continue;
    auto trial = try_text_font(library, pdf, page, font, line, size, matrix, color);
    if (!trial) return app_core::unexpected(std::move(trial).error());
    if (*trial == FontTrial::Accepted) return WrittenFont{installed.family};
  }
  return engine_failure("No font on this computer writes that text.");
}

}  // namespace pdf_engine
