#include "fonts/font_names.hpp"

#include <algorithm>
#include <unordered_set>

#include "fonts/font_aliases.hpp"
#include "fonts/unicode_text.hpp"

namespace pdf_engine {

namespace {

bool ends_with(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// The search resumes after the inserted text, so a replacement is never matched again. `from` must
// not be empty, or the loop would not end.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
           return lower(x) == lower(y);
         });
}

std::string flag_style(const FontFacts& facts) {
  if (facts.bold && facts.italic) return "Bold Italic";
  if (facts.bold) return "Bold";
  if (facts.italic) return "Italic";
  return "";
}

struct ClassFallbacks {
  std::string_view first, second;
};

// The mono flag is tested first, so a font flagged both mono and serif gets the monospaced pair.
ClassFallbacks class_fallbacks(const FontFacts& facts) {
  if (facts.mono) return {"Consolas", "Courier New"};
  if (facts.serif) return {"Times New Roman", "Georgia"};
  return {"Arial", "Segoe UI"};
}

bool is_separator(char c) { return c == ' ' || c == '-' || c == '_'; }

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// The shortest spelling with a blank among the installed names that write the family's letters.
template <class Names>
std::string best_spelling(std::string_view family, const Names& names) {
  if (family.find(' ') != std::string_view::npos) return std::string(family);
  std::optional<std::string> best;
  for (std::string_view name : names) {
    std::optional<std::string> spelled = spelled_like(family, name);
    // Spellings compare by byte order, so the order of the names does not matter. A blank sorts
    // before letters: "Times New Roman" wins over "Times NewRoman".
    if (spelled && spelled->find(' ') != std::string::npos && (!best || *spelled < *best)) best = std::move(spelled);
  }
  return best ? *best : std::string(family);
}

}  // namespace

// Walks both names together, skipping separators on either side and ignoring ASCII case, and
// returns the matched front of the installed name. "TimesNewRoman" against "Times New Roman Bold"
// gives "Times New Roman".
std::optional<std::string> spelled_like(std::string_view name, std::string_view installed) {
  size_t at = 0;
  bool matched_any = false;
  for (char c : name) {
    if (is_separator(c)) continue;
    while (at < installed.size() && is_separator(installed[at])) ++at;
    if (at == installed.size() || ascii_lower(installed[at]) != ascii_lower(c)) return std::nullopt;
    ++at;
    matched_any = true;
  }
  // The match must end at a word boundary: "Arial" is accepted in "Arial Narrow" but not in
  // "ArialNarrow". A name made of separators alone matches nothing.
  if (!matched_any || (at < installed.size() && !is_separator(installed[at]))) return std::nullopt;
  return std::string(installed.substr(0, at));
}

std::string display_family(std::string_view family, const FontIndex& index) {
  std::vector<std::string_view> names;
  names.reserve(index.by_path.size() + index.family_by_path.size());
  for (const auto& [path, name] : index.family_by_path) names.push_back(name);
  for (const auto& [path, name] : index.by_path) names.push_back(name);
  return best_spelling(family, names);
}

std::string display_family(std::string_view family, const std::vector<InstalledFont>& installed) {
  std::vector<std::string_view> names;
  for (const InstalledFont& font : installed) names.push_back(font.family);
  return best_spelling(family, names);
}

// A tag is exactly six capitals and a plus: "ABCDEF+Arial" becomes "Arial", while a first plus at
// another position leaves the name whole. The result is a view into the caller's text.
std::string_view strip_subset_tag(std::string_view name) {
  size_t plus = name.find('+');
  if (plus != 6) return name;
  for (size_t i = 0; i < 6; ++i)
    if (name[i] < 'A' || name[i] > 'Z') return name;
  return name.substr(7);
}

// The order matters, since removing one suffix can uncover the next: "Foo-PSMT" loses "PSMT" and
// then the hyphen. Each test runs once, so repeated suffixes are not stripped further.
std::string_view normalize_font_name(std::string_view name) {
  name = trim_unicode_white_space(name);
  if (ends_with(name, "PSMT")) name.remove_suffix(4);
  if (ends_with(name, "MT")) name.remove_suffix(2);
  if (ends_with(name, "PS")) name.remove_suffix(2);
  if (ends_with(name, ",")) name.remove_suffix(1);
  if (ends_with(name, "-")) name.remove_suffix(1);
  return name;
}

std::vector<std::string> keep_first_names(std::vector<std::string> names) {
  std::unordered_set<std::string> seen;
  std::vector<std::string> kept;
  kept.reserve(names.size());
  // insert copies the name into the set, which leaves the original free to be moved into the
  // result.
  for (std::string& name : names)
    if (seen.insert(name).second) kept.push_back(std::move(name));
  return kept;
}

// For "ABCDEF+Arial-BoldMT" flagged bold, with no family, serif or mono flag, the keys are
// arialbold, arial, segoeuibold, segoeui and arialunicodems once duplicates are gone.
std::vector<std::string> candidate_font_names(const FontFacts& facts) {
  std::string_view name = strip_subset_tag(facts.name);
  std::string base;
  std::string style;
  size_t separator = name.find_first_of(",-");
  if (separator != std::string_view::npos) {
    // Splitting comes before the suffixes are stripped, so both halves are cleaned:
    // "TimesNewRomanPS-BoldMT" gives "TimesNewRoman" and "Bold".
    base = normalize_font_name(name.substr(0, separator));
    style = normalize_font_name(name.substr(separator + 1));
    replace_all(style, "Oblique", "Italic");
    replace_all(style, "Roman", "");
    style = std::string(trim_unicode_white_space(style));
    if (equals_ignoring_ascii_case(style, "book") || equals_ignoring_ascii_case(style, "normal") ||
        equals_ignoring_ascii_case(style, "regular"))
      style.clear();
  } else {
    base = normalize_font_name(name);
  }
  const std::string flags = flag_style(facts);
  // A style written in the name outranks the flags; the flags still get their own keys further
  // down, in case the two disagree.
  const std::string named = style.empty() ? flags : style;

  // These views point into base and facts.family, so neither may change while the keys are being
  // built.
  std::vector<std::string_view> bases;
  // A blank base would yield a key of the style alone, such as "bold".
  for (std::string_view b : {std::string_view(base), std::string_view(facts.family)})
    if (!trim_unicode_white_space(b).empty()) bases.push_back(b);

  std::vector<std::string> keys;
  for (std::string_view b : bases) keys.push_back(font_name_key(std::string(b) + named));
  for (std::string_view b : bases) keys.push_back(font_name_key(std::string(b) + flags));
  for (std::string_view b : bases) keys.push_back(font_name_key(b));
  ClassFallbacks fallbacks = class_fallbacks(facts);
  for (std::string_view family : {fallbacks.first, fallbacks.second}) {
    keys.push_back(font_name_key(std::string(family) + flags));
    keys.push_back(font_name_key(family));
  }
  keys.push_back(font_name_key("Segoe UI"));
  keys.push_back(font_name_key("Arial Unicode MS"));
  return keep_first_names(std::move(keys));
}

std::vector<InstalledFont> find_installed_fonts(const FontIndex& index, const FontFacts& facts) {
  std::vector<InstalledFont> found;
  std::unordered_set<std::filesystem::path, FontPathHash> paths;
  for (const std::string& candidate : candidate_font_names(facts)) {
    for (const std::string& key : keys_with_stand_ins(candidate)) {
      std::optional<InstalledFont> font = find_font_by_key(index, key);
      // Different keys can lead to the same file; the first one to reach it fixes its place in the
      // result.
      if (font && paths.insert(font->path).second) found.push_back(std::move(*font));
    }
  }
  return found;
}

}  // namespace pdf_engine
