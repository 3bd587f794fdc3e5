#pragma once
// The installed-font lists of this computer, read from fontconfig's font files.
//
// fontconfig is used only as a list of the installed files and their names; its matching is
// never taken as having found a font. Each file appears once, named by the full names of its
// faces joined with " & " (a collection such as "Cambria & Cambria Math"). Files in the user's
// font folders form the user's list, all others the machine's; each list is sorted by path.

#include <filesystem>
#include <vector>

#include "fonts/font_index.hpp"

namespace pdf_engine {

struct InstalledFontLists {
  std::vector<FontEntry> machine;
  std::vector<FontEntry> user;
};

// The fonts fontconfig's configuration of this computer lists. Never fails: empty lists when
// fontconfig cannot be set up.
InstalledFontLists installed_font_entries();

// The fonts of one folder (and its subfolders) alone, as one list sorted by path; for tools and
// tests that index a known set of fonts.
std::vector<FontEntry> font_entries_in_folder(const std::filesystem::path& folder);

}  // namespace pdf_engine
