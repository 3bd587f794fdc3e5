/*
 * Turns lists of installed-font entries into lookup maps and answers key lookups from them.
 * Entries are filed one by one, and a name or key already held mostly stays, so the order of
 * entries decides which file answers to a key. The maps are filled without touching the disk, so
 * an index can hold keys whose files are missing, and the lookup has to filter those out.
 */
#include "fonts/font_index.hpp"

#include <sys/stat.h>

#include "fonts/fontconfig_entries.hpp"

namespace pdf_engine {

namespace {

std::string ascii_lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return lower;
}

// The size test must come first: without it the subtraction would wrap for a short text and substr
// would throw.
bool ends_with(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

bool is_font_file_name(std::string_view lower) {
  return ends_with(lower, ".ttf") || ends_with(lower, ".ttc") || ends_with(lower, ".otf");
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// The result is a view into the caller's text, which must outlive it.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

// "Arial Bold (TrueType)" -> "Arial Bold".
std::string display_name_of(std::string_view name) {
  // Without a "(" find gives npos and substr takes the whole name; a name that begins with "("
  // gives an empty one.
  return std::string(trimmed(name.substr(0, name.find('('))));
}

// "Caladea Regular" of family "Caladea": a face a family's plain name stands for.
bool is_regular_face_of(std::string_view display, std::string_view family) {
  const std::string display_key = font_name_key(display);
  const std::string family_key = font_name_key(family);
  // A display key shorter than the family key compares unequal too, so the substr below cannot
  // start past the end. "caladearegular" less "caladea" leaves "regular".
  if (display_key.compare(0, family_key.size(), family_key) != 0) return false;
  const std::string_view style = std::string_view(display_key).substr(family_key.size());
  return style.empty() || style == "regular" || style == "roman" || style == "book" || style == "normal";
}

void add_entry(FontIndex& index, const FontEntry& entry, const std::filesystem::path& fonts_folder) {
  // File names are lower-cased for the extension test only; ASCII covers every extension taken.
  const std::string lower = ascii_lower(entry.file);
  if (!is_font_file_name(lower)) return;
  std::filesystem::path file(entry.file);
  std::filesystem::path path = file.is_absolute() ? file : fonts_folder / file;
  const std::string display = display_name_of(entry.name);
  index.by_path.try_emplace(path, display);
  const std::string family(trimmed(entry.family));
  if (!family.empty()) {
    index.family_by_path.try_emplace(path, family);
    // A held family key stays here even when a collection holds it; only the loop below lets a
    // single font take a key over.
    if (is_regular_face_of(display, family)) index.by_key.try_emplace(font_name_key(family), path);
  }

  std::string_view rest = display;
  // "Cambria & Cambria Math" gives "cambria", then "cambriamath". An empty display name still
  // makes one pass and files the empty key.
  while (true) {
    size_t amp = rest.find('&');
    std::string key = font_name_key(rest.substr(0, amp));
    auto [held, inserted] = index.by_key.try_emplace(key, path);
    // A single font beats a collection that held the key before it.
    if (!inserted && ascii_lower(held->second.extension().native()) == ".ttc" &&
        !ends_with(lower, ".ttc"))
      held->second = path;
    if (amp == std::string_view::npos) break;
    rest.remove_prefix(amp + 1);
  }
}

}  // namespace

FontIndex build_font_index(const std::vector<FontEntry>& machine, const std::vector<FontEntry>& user,
                           const std::filesystem::path& fonts_folder) {
  FontIndex index;
  for (const FontEntry& entry : machine) add_entry(index, entry, fonts_folder);
  for (const FontEntry& entry : user) add_entry(index, entry, fonts_folder);
  return index;
}

FontIndex scan_system_fonts() {
  InstalledFontLists lists = installed_font_entries();
  return build_font_index(lists.machine, lists.user);
}

bool usable_font_file(const std::filesystem::path& path) {
  struct stat facts;
  // The result of stat is tested first because a failed call leaves facts unset.
  return stat(path.c_str(), &facts) == 0 && S_ISREG(facts.st_mode);
}

std::optional<InstalledFont> find_font_by_key(const FontIndex& index, const std::string& key) {
  auto found = index.by_key.find(key);
  // There is no second choice: the index holds one file per key, so a key whose file is gone finds
  // nothing.
  if (found == index.by_key.end() || !usable_font_file(found->second)) return std::nullopt;
  auto named = index.by_path.find(found->second);
  return InstalledFont{found->second, named != index.by_path.end() ? named->second : key};
}

}  // namespace pdf_engine
