/*
 * Judges whether a font has serifs from three kinds of evidence, each answering Serif, Sans or
 * Unknown. The two judgements that read the font program each open a face of their own from the
 * bytes, so they can be called alone and in any order. The name is judged purely as text. The
 * shape judgement renders a few letters and lets each one vote. looks_serif chains the three and
 * moves on only while the answer is Unknown.
 */
#include "fonts/serif_judgement.hpp"

#include "fonts/program_face.hpp"

#include <ft2build.h>
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <array>
#include <string>

namespace pdf_engine {

namespace {

// Lower-case ASCII letters and digits only: "Times New Roman" and "TimesNewRoman" read alike.
std::string name_letters(std::string_view name) {
  // Only the plus in seventh place is tested, so "ABCDEF+CMR10" becomes "CMR10". The size test
  // keeps a name that is nothing but a tag from being emptied.
  if (name.size() > 7 && name[6] == '+') name.remove_prefix(7);  // a subset tag
  std::string letters;
  for (char c : name) {
    if (c >= 'A' && c <= 'Z') letters += static_cast<char>(c - 'A' + 'a');
    else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) letters += c;
  }
  return letters;
}

bool contains_any(const std::string& text, std::initializer_list<std::string_view> words) {
  return std::any_of(words.begin(), words.end(), [&](std::string_view w) { return text.find(w) != std::string::npos; });
}

// Short prefixes such as "lmr" are matched at the start only, as they could turn up by chance
// inside other names.
bool starts_with_any(const std::string& text, std::initializer_list<std::string_view> starts) {
  return std::any_of(starts.begin(), starts.end(), [&](std::string_view s) { return text.starts_with(s); });
}

// Pixels of ink in one row of a rendered glyph.
int ink_in_row(const FT_Bitmap& bitmap, unsigned row) {
  // The row is made signed because pitch is signed: an unsigned product would wrap for a negative
  // pitch.
  const unsigned char* pixels = bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
  return static_cast<int>(std::count_if(pixels, pixels + bitmap.width, [](unsigned char p) { return p >= 128; }));
}

// One letter's vote: its ink just above the baseline against its ink a third of the way up.
SerifLook stem_foot_vote(FT_Face face, FT_UInt glyph) {
  const FT_Bitmap* rendered = rendered_outline(face, glyph);
  if (rendered == nullptr) return SerifLook::Unknown;
  const FT_Bitmap& bitmap = *rendered;
  const InkRows rows = ink_rows(bitmap);
  const int top = rows.top, bottom = rows.bottom, height = rows.height();
  // With fewer rows than this, a difference of one pixel would weigh too much in the ratios below.
  if (top < 0 || height < 24) return SerifLook::Unknown;
  int foot = 0;
  // The widest row of a thin band counts, so a faint last row does not decide. A height of 110
  // gives five rows, and the smallest heights still give two.
  for (int row = bottom - std::max(1, height / 25); row <= bottom; ++row)
    foot = std::max(foot, ink_in_row(bitmap, static_cast<unsigned>(row)));
  // Ink is summed over the whole row, here and at the foot, so letters with several stems, such as
  // n and m, compare like with like.
  const int stem = ink_in_row(bitmap, static_cast<unsigned>(bottom - height / 3));
  // Without this, a stem of zero would pass the next test and vote Serif.
  if (stem == 0) return SerifLook::Unknown;
  // For a stem of 20 pixels, a foot of 26 or more votes Serif and one of 22 or less votes Sans; 23
  // to 25 is too close to call.
  if (foot * 100 >= stem * 130) return SerifLook::Serif;
  if (foot * 100 <= stem * 112) return SerifLook::Sans;
  return SerifLook::Unknown;
}

}  // namespace

SerifLook serif_from_program_tables(std::span<const std::uint8_t> program) {
  ProgramFace face(program);
  if (face.get() == nullptr) return SerifLook::Unknown;
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face.get(), FT_SFNT_OS2));
  // FreeType marks an absent OS/2 table with version 0xFFFF.
  if (os2 == nullptr || os2->version == 0xFFFF) return SerifLook::Unknown;
  // The class is the high byte and the subclass the low one: 0x0805 gives 8. The cast keeps a
  // negative value from shifting to a negative class.
  switch (static_cast<std::uint16_t>(os2->sFamilyClass) >> 8) {
    case 1: case 2: case 3: case 4: case 5: case 7:  // oldstyle, transitional, modern, clarendon, slab, freeform
      return SerifLook::Serif;
    case 8:  // sans serif
      return SerifLook::Sans;
    default:
      break;
  }
  if (os2->panose[0] == 2) {  // Latin text: the serif style
    const int style = os2->panose[1];
    if (style >= 2 && style <= 10) return SerifLook::Serif;
    if (style >= 11) return SerifLook::Sans;  // normal, obtuse and perpendicular sans, flared, rounded
  }
  return SerifLook::Unknown;
}

// The order of the tests matters: "CMSS10" also fits the broad "cm" rule near the end, so the sans
// prefixes must be tried before it. "CMR10" passes both word lists and is caught by that rule.
SerifLook serif_from_name(std::string_view name) {
  const std::string letters = name_letters(name);
  if (letters.empty()) return SerifLook::Unknown;
  // Sans and typewriter families first: "Sans Serif" and TeX's CMSS and CMTT are no serif faces.
  if (contains_any(letters, {"sans", "grotesk", "gothic", "helvet", "arial", "verdana", "tahoma", "futura",
                             "univers", "frutiger", "myriad", "segoe", "calibri", "carlito", "arimo", "heros",
                             "adventor", "mono", "courier", "typewriter", "consol", "cursor"}) ||
      starts_with_any(letters, {"cmss", "cmtt", "cmvtt", "lmss", "lmtt", "sfss", "sfsx", "sfsi", "sfso", "sftt"}))
    return SerifLook::Sans;
  if (contains_any(letters, {"serif", "roman", "times", "georgia", "garamond", "palatino", "palladio", "bookman",
                             "antiqua", "century", "schoolbook", "cambria", "caladea", "caslon", "baskerville",
                             "bodoni", "didot", "minion", "utopia", "charter", "tinos", "constantia", "mincho",
                             "simsun", "mingliu", "termes", "pagella", "schola", "bonum", "c059", "p052",
                             "nimbusrom"}))
    return SerifLook::Serif;
  // TeX's Computer Modern (CMR10, CMBX12, CMTI10, CMMI10...), Latin Modern and cm-super.
  if ((letters.size() > 2 && letters.starts_with("cm") && letters[2] >= 'a' && letters[2] <= 'z') ||
      starts_with_any(letters, {"lmr", "sfrm", "sfbx", "sfti", "sfsl", "sfcc", "sfbi", "sfrb", "sfxc"}))
    return SerifLook::Serif;
  return SerifLook::Unknown;
}

SerifLook serif_from_glyph_shapes(std::span<const std::uint8_t> program) {
  ProgramFace face(program);
  // A width of 0 takes the height's value, so the em is 160 pixels both ways.
  if (face.get() == nullptr || !FT_IS_SCALABLE(face.get()) || FT_Set_Pixel_Sizes(face.get(), 0, 160) != 0)
    return SerifLook::Unknown;
  int serif = 0, sans = 0, asked = 0;
  for (char letter : {'I', 'l', 'i', 'n', 'h', 'm', 'r', 'H', 'T'}) {
    const FT_UInt glyph = letter_glyph(face.get(), letter);
    if (glyph == 0) continue;
    switch (stem_foot_vote(face.get(), glyph)) {
      case SerifLook::Serif: ++serif; break;
      case SerifLook::Sans: ++sans; break;
      case SerifLook::Unknown: break;
    }
    // Letters that voted Unknown count towards the five, but letters the font lacks do not.
    if (++asked == 5) break;
  }
  // A simple majority decides; a tie, or no votes at all, stays Unknown.
  if (serif > sans) return SerifLook::Serif;
  if (sans > serif) return SerifLook::Sans;
  return SerifLook::Unknown;
}

// Sans is as final as Serif and stops the search. If all three stay Unknown the result is false,
// the same as for a sans face.
bool looks_serif(std::string_view name, std::span<const std::uint8_t> program) {
  SerifLook look = serif_from_program_tables(program);
  if (look == SerifLook::Unknown) look = serif_from_name(name);
  if (look == SerifLook::Unknown) look = serif_from_glyph_shapes(program);
  return look == SerifLook::Serif;
}

}  // namespace pdf_engine
