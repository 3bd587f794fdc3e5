#include "fonts/font_index.hpp"

#include <fontconfig/fontconfig.h>

#include <memory>

namespace pdf_engine {

namespace {

bool installable_file(std::string_view file) {
  if (file.size() < 4) return false;
  std::string tail(file.substr(file.size() - 4));
  for (char& c : tail) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return tail == ".ttf" || tail == ".ttc" || tail == ".otf";
}

bool regular_style(std::string_view key) {
  return key.empty() || key == "regular" || key == "normal" || key == "book" || key == "roman";
}

}  // namespace

std::string font_name_key(std::string_view name) {
  std::string key;
  for (char c : name) {
    if (c >= 'A' && c <= 'Z') key += static_cast<char>(c + 32);
    else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) key += c;
  }
  return key;
}

FontIndex scan_system_fonts() {
  FontIndex index;
  // A configuration of our own, so nothing is cached between calls.
  std::unique_ptr<FcConfig, decltype(&FcConfigDestroy)> config(FcInitLoadConfigAndFonts(), FcConfigDestroy);
  if (!config) return index;
  std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> pattern(FcPatternCreate(), FcPatternDestroy);
  std::unique_ptr<FcObjectSet, decltype(&FcObjectSetDestroy)> objects(
      FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_FILE, FC_INDEX, nullptr), FcObjectSetDestroy);
  if (!pattern || !objects) return index;
  std::unique_ptr<FcFontSet, decltype(&FcFontSetDestroy)> set(
      FcFontList(config.get(), pattern.get(), objects.get()), FcFontSetDestroy);
  if (!set) return index;
  for (int i = 0; i < set->nfont; ++i) {
    FcChar8* file = nullptr;
    if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch) continue;
    std::string_view path(reinterpret_cast<const char*>(file));
    if (!installable_file(path)) continue;
    FcChar8* style = nullptr;
    std::string style_key;
    if (FcPatternGetString(set->fonts[i], FC_STYLE, 0, &style) == FcResultMatch) {
      style_key = font_name_key(reinterpret_cast<const char*>(style));
    }
    // A face may carry several family names (localised ones); each is a name it answers to.
    FcChar8* family = nullptr;
    for (int f = 0; FcPatternGetString(set->fonts[i], FC_FAMILY, f, &family) == FcResultMatch; ++f) {
      std::string display(reinterpret_cast<const char*>(family));
      std::string key = font_name_key(display);
      if (key.empty()) continue;
      if (!regular_style(style_key)) {
        key += style_key;
        display += " " + std::string(reinterpret_cast<const char*>(style));
      }
      index.fonts.emplace(key, InstalledFontFile{display, std::filesystem::path(path)});
    }
  }
  return index;
}

}  // namespace pdf_engine
