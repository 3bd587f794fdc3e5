#pragma once
// From a wanted font to the installed fonts to try for it, closest first.
//
// A PDF names its fonts by PostScript base names ("ABCDEF+Arial-BoldMT"); the computer lists
// families and styles ("Arial Bold"). A wanted font becomes an ordered list of font name keys:
// the same family in the named style, then in the flag style, then plain, then two families of
// its class (mono, serif or sans), then two wide fallbacks.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fonts/font_facts.hpp"
#include "fonts/font_index.hpp"

namespace pdf_engine {

// The name without a subset tag of six capitals and "+": "ABCDEF+Arial" -> "Arial"; any other
// name is returned whole.
std::string_view strip_subset_tag(std::string_view name);

// The name trimmed, without a trailing "PSMT", or "MT" and then "PS", then without one trailing
// "," and then one trailing "-": "TimesNewRomanPSMT" -> "TimesNewRoman".
std::string_view normalize_font_name(std::string_view name);

// `name` written as the start of `installed` when that start has the same letters and ends a
// word ("DejaVuSerif" in "DejaVu Serif Bold" gives "DejaVu Serif"), letter case and blanks,
// hyphens and underscores aside; none otherwise.
std::optional<std::string> spelled_like(std::string_view name, std::string_view installed);

// The family as people write it, for notes and the editor: a name without blanks
// ("LiberationSerif") as the installed family with the same letters writes it ("Liberation
// Serif"); any other name as it is.
std::string display_family(std::string_view family, const FontIndex& index);
// The same, from the installed fonts found for the font.
std::string display_family(std::string_view family, const std::vector<InstalledFont>& installed);

// The keys to try for the facts, closest first, each once.
std::vector<std::string> candidate_font_names(const FontFacts& facts);

// The list without its repeated texts; the first of each stays, in order.
std::vector<std::string> keep_first_names(std::vector<std::string> names);

// The installed fonts of the candidate keys, in candidate order: each key (followed by its
// stand-ins, font_aliases.hpp) that the index holds and whose file passes the file test, each
// file once, at the place of its first key.
std::vector<InstalledFont> find_installed_fonts(const FontIndex& index, const FontFacts& facts);

}  // namespace pdf_engine
