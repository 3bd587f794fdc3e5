/*
 * Judges whether a font is bold or italic from its name, its program's tables and, for weight, its
 * rendered stems. Each source answers Yes, No or Unknown, and looks_bold and looks_italic ask them
 * from cheapest to dearest. A name can only confirm a style, since a missing style word proves
 * nothing, so names never answer No. Each function that takes a program opens its own face from
 * the bytes, so the sources share no state and can be called alone.
 */
#include "fonts/weight_judgement.hpp"

#include "fonts/program_face.hpp"

#include <ft2build.h>
#include FT_TRUETYPE_TABLES_H
#include FT_TYPE1_TABLES_H

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace pdf_engine {

namespace {

// A stem this wide for the height of l, I or h: regular text faces stay near 0.11 (Times 0.12,
// Helvetica 0.13), their bold faces above 0.17.
constexpr double kBoldStemRatio = 0.155;

// Changes only A to Z, whatever the locale; bytes of non-ASCII characters pass through untouched.
std::string lower_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string_view without_subset_tag(std::string_view name) {
  // Six characters and a plus are dropped only if something follows them: "SNCSTG+CMBX12" becomes
  // "CMBX12". The six characters themselves are not checked.
  if (name.size() > 7 && name[6] == '+') name.remove_prefix(7);
  return name;
}

// The name's words, lower-cased: cut at separators and where a small letter meets a capital
// ("NimbusRomNo9L-MediItal" gives nimbus, rom, no9l, medi, ital).
std::vector<std::string> name_words(std::string_view name) {
  std::vector<std::string> words;
  std::string word;
  char before = '\0';
  for (char c : without_subset_tag(name)) {
    const bool separator = c == '-' || c == ',' || c == '_' || c == ' ' || c == '.';
    // Only a capital right after a small letter starts a word, so runs of capitals hold together:
    // "SemiboldIt" gives semibold and it, but "ITCAvant" stays itcavant and does not yield it.
    const bool starts_word = c >= 'A' && c <= 'Z' && ((before >= 'a' && before <= 'z'));
    // The finished word is stored before c is added, so the capital that ends one word opens the
    // next.
    if ((separator || starts_word) && !word.empty()) words.push_back(lower_ascii(word)), word.clear();
    if (!separator) word += c;
    before = c;
  }
  if (!word.empty()) words.push_back(lower_ascii(word));
  return words;
}

bool contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

// TeX's fonts name their face in a few letters before the design size: cmbx12, cmti10, cmssbx10,
// sfbx1200, ecsl1000. The letters alone, or empty for a name that is not of that kind.
std::string tex_face_letters(std::string_view name) {
  const std::string lower = lower_ascii(without_subset_tag(name));
  std::size_t letters = 0;
  while (letters < lower.size() && lower[letters] >= 'a' && lower[letters] <= 'z') ++letters;
  // At least one digit has to follow the letters, and nothing but digits may. "CMBX12" has four
  // letters, then "12", and yields bx; "Slate" has no digits and yields nothing.
  if (letters < 3 || letters == lower.size()) return {};
  for (std::size_t i = letters; i < lower.size(); ++i)
    if (lower[i] < '0' || lower[i] > '9') return {};
  const std::string face = lower.substr(0, letters);
  for (std::string_view family : {"cm", "sf", "ec", "tc", "lm", "eu", "ms"})
    if (face.starts_with(family)) return face.substr(2);
  return {};
}

// The longest run of ink across one row of a rendered glyph, in pixels.
int longest_ink_run(const FT_Bitmap& bitmap, unsigned row) {
  // The row is made signed before multiplying because FreeType's pitch can be negative, and an
  // unsigned product would wrap around.
  const unsigned char* pixels = bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
  int longest = 0, run = 0;
  for (unsigned x = 0; x < bitmap.width; ++x) {
    // A pixel below half coverage breaks the run, so the two legs of an h are measured apart and
    // not added together.
    run = pixels[x] >= 128 ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  return longest;
}

// A stem letter's stem width over its ink height, measured at 40 % of its height.
std::optional<double> stem_over_height(FT_Face face, FT_UInt glyph) {
  const FT_Bitmap* rendered = rendered_outline(face, glyph);
  if (rendered == nullptr) return std::nullopt;
  const FT_Bitmap& bitmap = *rendered;
  const InkRows rows = ink_rows(bitmap);
  const int bottom = rows.bottom, height = rows.height();
  // Below 40 rows a single pixel would shift the ratio by more than 0.025, too coarse against a
  // limit of 0.155. The test also comes before any row is read.
  if (rows.top < 0 || height < 40) return std::nullopt;
  // Rows count downwards, so this goes up from the bottom: a height of 140 samples 56 rows above
  // it, clear of foot serifs and normally under the arch of h.
  const int stem = longest_ink_run(bitmap, static_cast<unsigned>(bottom - height * 2 / 5));
  if (stem == 0) return std::nullopt;
  return static_cast<double>(stem) / height;
}

}  // namespace

StyleAnswer bold_from_name_words(std::string_view name) {
  const std::string whole = lower_ascii(without_subset_tag(name));
  if (whole.empty()) return StyleAnswer::Unknown;
  // Long words are sought anywhere in the name, which also catches Semibold and BoldMT.
  if (contains(whole, "bold") || contains(whole, "black") || contains(whole, "heavy")) return StyleAnswer::Yes;
  // Short forms must match a whole word; a plain search for medi would make every Medium face
  // bold.
  for (const std::string& word : name_words(name))
    if (word == "bd" || word == "medi" || word == "demi" || word == "bx" || word == "bdit" || word == "mediital")
      return StyleAnswer::Yes;
  const std::string tex = tex_face_letters(name);
  if (contains(tex, "bx") || tex == "sx" || tex == "b" || tex == "mib" || tex == "bsy" || tex == "bi" || tex == "bo" || tex == "bl")
    return StyleAnswer::Yes;
  return StyleAnswer::Unknown;
}

StyleAnswer italic_from_name_words(std::string_view name) {
  const std::string whole = lower_ascii(without_subset_tag(name));
  if (whole.empty()) return StyleAnswer::Unknown;
  // As for weight, long words may stand anywhere but short ones must be whole words, or "ti" would
  // make Titillium italic and "sl" would do the same to Slate.
  if (contains(whole, "italic") || contains(whole, "oblique") || contains(whole, "slanted") || contains(whole, "kursiv"))
    return StyleAnswer::Yes;
  for (const std::string& word : name_words(name))
    if (word == "it" || word == "ital" || word == "obl" || word == "ti" || word == "sl" || word == "bdit" ||
        word == "mediital" || word == "reguital")
      return StyleAnswer::Yes;
  const std::string tex = tex_face_letters(name);
  // Here substrings are allowed because the family prefix and size are already gone: "CMBXTI10"
  // leaves bxti, which holds both bx and ti.
  if (!tex.empty() && (contains(tex, "ti") || contains(tex, "sl") || contains(tex, "it") || tex == "mi" ||
                       tex == "mib" || tex == "ssi" || tex == "bi" || tex == "si" || tex == "so" || tex == "bo"))
    return StyleAnswer::Yes;
  return StyleAnswer::Unknown;
}

StyleAnswer bold_from_program(std::span<const std::uint8_t> program) {
  // The table pointers and the strings in info belong to the face, so it has to stay alive until
  // the answer is formed.
  ProgramFace face(program);
  if (face.get() == nullptr) return StyleAnswer::Unknown;
  // FreeType marks an absent OS/2 table with version 0xFFFF, and a weight class of 0 carries no
  // information; both fall through to the next source. A usable table settles the matter, so a
  // weight of 500 without the bold bit is a No.
  if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face.get(), FT_SFNT_OS2));
      os2 != nullptr && os2->version != 0xFFFF && os2->usWeightClass != 0) {
    return os2->usWeightClass >= 600 || (os2->fsSelection & 0x20) != 0 ? StyleAnswer::Yes : StyleAnswer::No;
  }
  // A clear bold bit gives Unknown, not No, which leaves the stems to decide. A font with this
  // table never reaches the PostScript weight below.
  if (const auto* head = static_cast<const TT_Header*>(FT_Get_Sfnt_Table(face.get(), FT_SFNT_HEAD)))
    return (head->Mac_Style & 1) != 0 ? StyleAnswer::Yes : StyleAnswer::Unknown;
  PS_FontInfoRec info{};
  if (FT_Get_PS_Font_Info(face.get(), &info) == 0 && info.weight != nullptr && info.weight[0] != '\0') {
    const std::string weight = lower_ascii(info.weight);
    if (contains(weight, "bold") || contains(weight, "black") || contains(weight, "heavy") || weight == "demi")
      return StyleAnswer::Yes;
    return StyleAnswer::No;
  }
  return StyleAnswer::Unknown;
}

StyleAnswer italic_from_program(std::span<const std::uint8_t> program) {
  ProgramFace face(program);
  if (face.get() == nullptr) return StyleAnswer::Unknown;
  // A zero angle or a clear flag does not prove a face upright, so each source is tried in turn
  // and the answer is Yes or Unknown, never No.
  if (const auto* post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(face.get(), FT_SFNT_POST));
      post != nullptr && post->italicAngle != 0)
    return StyleAnswer::Yes;
  if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face.get(), FT_SFNT_OS2));
      os2 != nullptr && os2->version != 0xFFFF && (os2->fsSelection & 0x201) != 0)
    return StyleAnswer::Yes;
  PS_FontInfoRec info{};
  if (FT_Get_PS_Font_Info(face.get(), &info) == 0 && info.italic_angle != 0) return StyleAnswer::Yes;
  return StyleAnswer::Unknown;
}

StyleAnswer bold_from_stems(std::span<const std::uint8_t> program) {
  ProgramFace face(program);
  // At 200 pixels per em a stem letter is normally well over the 40 rows that stem_over_height
  // asks for.
  if (face.get() == nullptr || !FT_IS_SCALABLE(face.get()) || FT_Set_Pixel_Sizes(face.get(), 0, 200) != 0)
    return StyleAnswer::Unknown;
  std::vector<double> ratios;
  for (char letter : {'l', 'I', 'h'}) {
    const FT_UInt glyph = letter_glyph(face.get(), letter);
    if (glyph == 0) continue;
    if (auto ratio = stem_over_height(face.get(), glyph)) ratios.push_back(*ratio);
  }
  if (ratios.empty()) return StyleAnswer::Unknown;
  std::sort(ratios.begin(), ratios.end());
  // The median keeps one odd letter from deciding: 0.11, 0.12 and 0.20 give 0.12, a No. With two
  // ratios the index picks the larger.
  return ratios[ratios.size() / 2] >= kBoldStemRatio ? StyleAnswer::Yes : StyleAnswer::No;
}

bool looks_bold(std::string_view name, std::span<const std::uint8_t> program) {
  if (bold_from_name_words(name) == StyleAnswer::Yes) return true;
  const StyleAnswer from_program = bold_from_program(program);
  // A definite No from the program is final; glyphs are rendered only when the tables leave the
  // weight open.
  if (from_program != StyleAnswer::Unknown) return from_program == StyleAnswer::Yes;
  return bold_from_stems(program) == StyleAnswer::Yes;
}

bool looks_italic(std::string_view name, std::span<const std::uint8_t> program) {
  return italic_from_name_words(name) == StyleAnswer::Yes || italic_from_program(program) == StyleAnswer::Yes;
}

}  // namespace pdf_engine
