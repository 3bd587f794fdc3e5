#pragma once
// The index of installed fonts: which font files of this computer can be used, under which names.
//
// It is built from two lists of installed-font entries, the machine's and the user's (see
// fontconfig_entries.hpp), and keeps two maps: font name key -> font file, and font file -> the
// display name the computer lists it under. Building it opens no file; whether a file is still
// there is tested when one of its keys is looked up.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "fonts/font_name_key.hpp"

namespace pdf_engine {

// Paths compare component by component (std::filesystem::path equality); the hash agrees with it.
struct FontPathHash {
  size_t operator()(const std::filesystem::path& path) const { return std::filesystem::hash_value(path); }
};

struct FontIndex {
  // font name key -> font file; one file per key.
  std::unordered_map<std::string, std::filesystem::path> by_key;
  // font file -> its display name (the first one listed for it; may be empty).
  std::unordered_map<std::filesystem::path, std::string, FontPathHash> by_path;
  // font file -> its family without style words ("Caladea" for "Caladea Regular"), when listed.
  std::unordered_map<std::filesystem::path, std::string, FontPathHash> family_by_path;
};

// One installed font found for a key: an independent copy of what the index holds.
struct InstalledFont {
  std::filesystem::path path;
  // The display name of the file, or the key itself when the index has none for the path.
  std::string family;
  bool operator==(const InstalledFont&) const = default;
};

// One entry of an installed-font list: the name the computer lists the file under (such as
// "Liberation Sans Bold", or "Cambria & Cambria Math" for a collection), the file itself, and
// the family of its first face without style words ("Liberation Sans"; empty when not known).
struct FontEntry {
  std::string name;
  std::string file;
  std::string family = {};
};

// Where a relative entry file is looked for.
inline const std::filesystem::path DEFAULT_FONTS_FOLDER = "/usr/share/fonts";

// Builds an index from the machine's entries followed by the user's, in that order:
// - only files ending in .ttf, .ttc or .otf (any letter case) are taken;
// - a relative file is joined to `fonts_folder`;
// - the display name is the entry name before its first "(", trimmed;
// - every "&"-separated part of the display name gives a key; a key already held keeps its
//   file, unless that file is a .ttc collection and the new one is not;
// - a regular face (its display name is the family's with nothing, "Regular", "Roman", "Book"
//   or "Normal" after it) also gives the family's key, when no other file holds that key.
FontIndex build_font_index(const std::vector<FontEntry>& machine, const std::vector<FontEntry>& user,
                           const std::filesystem::path& fonts_folder = DEFAULT_FONTS_FOLDER);

// A fresh index of this computer's installed fonts (fontconfig's machine and user lists).
// Never fails: without fontconfig the index is empty.
FontIndex scan_system_fonts();

// The file test of every lookup: the path's metadata reads, following links, and shows a
// regular file (not a folder, not a dangling link).
bool usable_font_file(const std::filesystem::path& path);

// The installed font for a key, when the key is in the index and its file passes the file test.
std::optional<InstalledFont> find_font_by_key(const FontIndex& index, const std::string& key);

}  // namespace pdf_engine
