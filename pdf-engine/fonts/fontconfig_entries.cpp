#include "fonts/fontconfig_entries.hpp"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

namespace pdf_engine {

namespace {

using ConfigPtr = std::unique_ptr<FcConfig, decltype(&FcConfigDestroy)>;

std::string text_of(const FcChar8* text) { return text ? reinterpret_cast<const char*>(text) : ""; }

// The face's full name as a person reads it: an English one with a blank ("Nimbus Sans" rather
// than its PostScript-like "NimbusSans-Regular"), else the first English one, else the first;
// without any, the family and a style other than the regular one.
std::string face_full_name(FcPattern* face) {
  std::string first, first_english;
  FcChar8* name = nullptr;
  for (int i = 0; FcPatternGetString(face, FC_FULLNAME, i, &name) == FcResultMatch; ++i) {
    std::string full = text_of(name);
    FcChar8* lang = nullptr;
    bool english = FcPatternGetString(face, FC_FULLNAMELANG, i, &lang) != FcResultMatch ||
                   text_of(lang).rfind("en", 0) == 0;
    if (first.empty()) first = full;
    if (!english) continue;
    if (full.find(' ') != std::string::npos) return full;
    if (first_english.empty()) first_english = full;
  }
  if (!first_english.empty()) return first_english;
  if (!first.empty()) return first;
  FcChar8* family = nullptr;
  FcChar8* style = nullptr;
  std::string built = FcPatternGetString(face, FC_FAMILY, 0, &family) == FcResultMatch ? text_of(family) : "";
  if (FcPatternGetString(face, FC_STYLE, 0, &style) == FcResultMatch) {
    std::string s = text_of(style);
    if (!s.empty() && s != "Regular") built += (built.empty() ? "" : " ") + s;
  }
  return built;
}

// The face's family as a person reads it: the first English one, else the first.
std::string face_family(FcPattern* face) {
  std::string first;
  FcChar8* name = nullptr;
  for (int i = 0; FcPatternGetString(face, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
    FcChar8* lang = nullptr;
    bool english = FcPatternGetString(face, FC_FAMILYLANG, i, &lang) != FcResultMatch ||
                   text_of(lang).rfind("en", 0) == 0;
    if (english) return text_of(name);
    if (first.empty()) first = text_of(name);
  }
  return first;
}

struct FaceNames {
  std::string full;
  std::string family;
};

// file -> (face index -> names), for the faces of the configuration's fonts.
std::map<std::string, std::map<int, FaceNames>> faces_by_file(FcConfig* config) {
  std::map<std::string, std::map<int, FaceNames>> files;
  std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> pattern(FcPatternCreate(), FcPatternDestroy);
  std::unique_ptr<FcObjectSet, decltype(&FcObjectSetDestroy)> objects(
      FcObjectSetBuild(FC_FILE, FC_INDEX, FC_FULLNAME, FC_FULLNAMELANG, FC_FAMILY, FC_FAMILYLANG, FC_STYLE, nullptr),
      FcObjectSetDestroy);
  if (!pattern || !objects) return files;
  std::unique_ptr<FcFontSet, decltype(&FcFontSetDestroy)> set(
      FcFontList(config, pattern.get(), objects.get()), FcFontSetDestroy);
  if (!set) return files;
  for (int i = 0; i < set->nfont; ++i) {
    FcPattern* face = set->fonts[i];
    FcChar8* file = nullptr;
    if (FcPatternGetString(face, FC_FILE, 0, &file) != FcResultMatch) continue;
    int index = 0;
    FcPatternGetInteger(face, FC_INDEX, 0, &index);
    // Named instances of a variable font (index above 0xFFFF) are not faces of the file.
    if (index < 0 || index > 0xFFFF) continue;
    files[text_of(file)].try_emplace(index, FaceNames{face_full_name(face), face_family(face)});
  }
  return files;
}

FontEntry entry_of(const std::map<int, FaceNames>& faces, const std::string& file) {
  std::string joined;
  for (const auto& [index, names] : faces) {
    const std::string& name = names.full;
    if (name.empty() || joined == name || joined.find(" & " + name) != std::string::npos ||
        joined.rfind(name + " & ", 0) == 0)
      continue;
    joined += (joined.empty() ? "" : " & ") + name;
  }
  return FontEntry{joined, file, faces.empty() ? std::string() : faces.begin()->second.family};
}

std::vector<std::filesystem::path> user_font_roots() {
  std::vector<std::filesystem::path> roots;
  const char* home = std::getenv("HOME");
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data && *data) roots.emplace_back(std::filesystem::path(data) / "fonts");
  if (home && *home) {
    roots.emplace_back(std::filesystem::path(home) / ".local/share/fonts");
    roots.emplace_back(std::filesystem::path(home) / ".fonts");
  }
  return roots;
}

bool inside(const std::filesystem::path& file, const std::filesystem::path& root) {
  auto f = file.begin();
  for (auto r = root.begin(); r != root.end(); ++r, ++f) {
    if (r->empty()) continue;  // a trailing separator
    if (f == file.end() || *f != *r) return false;
  }
  return true;
}

bool by_path(const FontEntry& a, const FontEntry& b) { return a.file < b.file; }

}  // namespace

InstalledFontLists installed_font_entries() {
  InstalledFontLists lists;
  // A configuration of our own for each scan, so fonts installed since the last one are seen.
  ConfigPtr config(FcInitLoadConfigAndFonts(), FcConfigDestroy);
  if (!config) return lists;
  const std::vector<std::filesystem::path> roots = user_font_roots();
  for (const auto& [file, faces] : faces_by_file(config.get())) {
    // Clang before 16 cannot capture a structured binding.
    const auto& path = file;
    bool user = std::any_of(roots.begin(), roots.end(), [&](const auto& root) { return inside(path, root); });
    (user ? lists.user : lists.machine).push_back(entry_of(faces, file));
  }
  std::sort(lists.machine.begin(), lists.machine.end(), by_path);
  std::sort(lists.user.begin(), lists.user.end(), by_path);
  return lists;
}

std::vector<FontEntry> font_entries_in_folder(const std::filesystem::path& folder) {
  std::vector<FontEntry> entries;
  ConfigPtr config(FcConfigCreate(), FcConfigDestroy);
  if (!config || !FcConfigAppFontAddDir(config.get(), reinterpret_cast<const FcChar8*>(folder.c_str())))
    return entries;
  for (const auto& [file, faces] : faces_by_file(config.get()))
    entries.push_back(entry_of(faces, file));
  std::sort(entries.begin(), entries.end(), by_path);
  return entries;
}

}  // namespace pdf_engine
