#include "fonts/font_list.hpp"

#include <sys/stat.h>

namespace pdf_engine {

namespace {

bool usable_font_file(const std::filesystem::path& file) {
  struct stat facts;
  return stat(file.c_str(), &facts) == 0 && S_ISREG(facts.st_mode);
}

}  // namespace

std::vector<app_core::JsonValue> font_list(const FontIndex& index) {
  std::vector<app_core::JsonValue> families;
  for (size_t i = 0; i < FONT_LIST_FAMILIES.size(); ++i) {
    std::string_view family = FONT_LIST_FAMILIES[i];
    bool standard = i < 3;
    if (!standard) {
      auto found = index.fonts.find(font_name_key(family));
      if (found == index.fonts.end() || !usable_font_file(found->second.file)) continue;
    }
    families.push_back(app_core::JsonValue::Object{
        {"family", std::string(family)}, {"installed", true}, {"standard", standard}});
  }
  return families;
}

}  // namespace pdf_engine
