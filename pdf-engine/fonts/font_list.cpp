#include "fonts/font_list.hpp"

#include <algorithm>

#include "fonts/font_aliases.hpp"

namespace pdf_engine {

app_core::JsonValue font_list_entry(std::string_view family, bool standard) {
  return app_core::JsonValue::Object{
      {"family", std::string(family)}, {"installed", true}, {"standard", standard}};
}

std::vector<app_core::JsonValue> font_list(const FontIndex& index) {
  std::vector<app_core::JsonValue> entries;
  std::vector<std::string> listed;
  for (size_t i = 0; i < FONT_LIST_FAMILIES.size(); ++i) {
    std::string_view family = FONT_LIST_FAMILIES[i];
    // The standard families are known by position alone, so they must stay the table's first
    // three; they are listed without a lookup.
    if (i < 3) {
      entries.push_back(font_list_entry(family, true));
      continue;
    }
    for (const std::string& key : keys_with_stand_ins(font_name_key(family))) {
      std::optional<InstalledFont> font = find_font_by_key(index, key);
      if (!font) continue;
      auto family = index.family_by_path.find(font->path);
      const std::string& name = family != index.family_by_path.end() ? family->second : font->family;
      if (std::find(listed.begin(), listed.end(), name) == listed.end()) {
        listed.push_back(name);
        entries.push_back(font_list_entry(name, false));
      }
      break;
    }
  }
  return entries;
}

}  // namespace pdf_engine
