#pragma once
// Where the program keeps its log: decided once at start from the environment.

#include <filesystem>

namespace app_core {

// APPDATA when set (even empty), else $XDG_DATA_HOME, else $HOME/.local/share, else the
// temporary folder; "com.folvane.app" joined to it.
std::filesystem::path choose_data_folder();

// Makes the folder and its missing parents, each readable by the user alone. True when the
// folder exists afterwards.
bool make_private_folders(const std::filesystem::path& folder);

}  // namespace app_core
