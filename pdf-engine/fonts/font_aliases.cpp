#include "fonts/font_aliases.hpp"

#include <array>

#include "fonts/font_name_key.hpp"

namespace pdf_engine {

namespace {

// Families from Debian's fonts-liberation2, fonts-crosextra-carlito, fonts-crosextra-caladea,
// fonts-urw-base35 and fonts-dejavu; the croscore families (Arimo, Tinos, Cousine) and the wide
// GNU FreeFont come in when installed.
const std::vector<FontAlias> ALIASES = {
    {"Arial", {"Liberation Sans", "Arimo", "Nimbus Sans"}},
    {"Times New Roman", {"Liberation Serif", "Tinos", "Nimbus Roman"}},
    {"Courier New", {"Liberation Mono", "Cousine", "Nimbus Mono PS"}},
    {"Calibri", {"Carlito"}},
    {"Cambria", {"Caladea"}},
    {"Arial Narrow", {"Nimbus Sans Narrow"}},
    {"Century Gothic", {"URW Gothic"}},
    {"Book Antiqua", {"P052"}},
    {"Palatino Linotype", {"P052"}},
    {"Verdana", {"DejaVu Sans"}},
    {"Tahoma", {"DejaVu Sans"}},
    {"Segoe UI", {"DejaVu Sans"}},
    {"Trebuchet MS", {"DejaVu Sans"}},
    {"Aptos", {"DejaVu Sans"}},
    {"Georgia", {"DejaVu Serif"}},
    {"Consolas", {"DejaVu Sans Mono"}},
    {"Lucida Console", {"DejaVu Sans Mono"}},
    {"Arial Unicode MS", {"DejaVu Sans", "FreeSans"}},
};

// The style words a face of each style may carry instead of the usual ones.
std::vector<std::string_view> style_spellings(std::string_view style) {
  // The usual spelling comes first, so it is tried first. A style not listed here, such as
  // "light", passes through unchanged.
  if (style.empty()) return {"", "regular", "roman", "book"};
  if (style == "italic") return {"italic", "oblique", "bookoblique"};
  if (style == "bold") return {"bold", "demi"};
  if (style == "bolditalic") return {"bolditalic", "boldoblique", "demioblique"};
  return {style};
}

}  // namespace

std::span<const FontAlias> font_aliases() { return ALIASES; }

std::vector<std::string> keys_with_stand_ins(const std::string& key) {
  std::vector<std::string> keys{key};
  const FontAlias* best = nullptr;
  size_t best_length = 0;
  for (const FontAlias& alias : ALIASES) {
    std::string family_key = font_name_key(alias.family);
    // "arialnarrowbold" begins with both "arial" (5) and "arialnarrow" (11); the longer wins
    // whatever the table order, leaving "bold" as the style.
    if (family_key.size() > best_length && key.compare(0, family_key.size(), family_key) == 0) {
      best = &alias;
      best_length = family_key.size();
    }
  }
  if (!best) return keys;
  std::string_view style = std::string_view(key).substr(best_length);
  for (std::string_view stand_in : best->stand_ins) {
    std::string stand_in_key = font_name_key(stand_in);
    for (std::string_view spelling : style_spellings(style)) keys.push_back(stand_in_key + std::string(spelling));
  }
  return keys;
}

}  // namespace pdf_engine
