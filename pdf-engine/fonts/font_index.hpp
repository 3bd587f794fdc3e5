#pragma once
// The installed fonts by font name key: the name's letters and digits in lower case
// ("Arial Bold" -> "arialbold"), each with its file.

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace pdf_engine {

struct InstalledFontFile {
  std::string display_name;
  std::filesystem::path file;
};

struct FontIndex {
  std::map<std::string, InstalledFontFile> fonts;
};

// The letters and digits of a font name in lower case, everything else dropped.
std::string font_name_key(std::string_view name);

// A fresh index of the installed TrueType and OpenType files, built on every call through
// fontconfig; faces are entered under their family, with their style unless it is the regular
// one. Never fails: without fontconfig the index is empty.
FontIndex scan_system_fonts();

}  // namespace pdf_engine
