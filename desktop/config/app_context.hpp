#pragma once
// The configuration compiled into the program: identity, the window, the content policy,
// the embedded interface and the table of shell commands the page may call. Built once at
// start-up and read-only afterwards.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/asset_table.hpp"

namespace desktop {

inline constexpr std::string_view kProductName = "Folvane";
inline constexpr std::string_view kProductVersion = "1.0.0";
inline constexpr std::string_view kAppIdentifier = "com.folvane.app";
inline constexpr std::string_view kMainWindowLabel = "main";

struct SemanticVersion {
  int major = 0;
  int minor = 0;
  int patch = 0;
};

struct AppIdentity {
  std::string product_name;
  std::string name_without_blanks;
  std::string identifier;
  std::string version;
  SemanticVersion semver;
  std::string description;
  std::string authors;
  std::string package_name;
};

struct Rgba {
  std::uint8_t red = 0, green = 0, blue = 0, alpha = 255;
};

struct WindowSettings {
  std::string label;
  bool create_at_start = true;
  std::string page;  // a name inside the asset table
  std::string title;
  int width = 0, height = 0;
  int min_width = 0, min_height = 0;
  bool centred = true;
  bool visible = false;
  Rgba background;
  bool resizable = true, maximizable = true, minimizable = true, closable = true;
  bool decorations = true;
  bool focus = true;
  bool file_drop = true;
  bool fullscreen = false, maximized = false, transparent = false;
  bool always_on_top = false;
  bool zoom_hotkeys = false;
  bool devtools = false;
};

struct SecuritySettings {
  bool freeze_prototype = false;
  bool policy_completed_per_page = true;  // script-src and hashes are added when a page is served
  bool local_file_protocol = false;
};

struct DevelopmentSettings {
  std::string interface_dist;     // relative to desktop/
  std::string development_url;    // the interface's own development server
  int development_api_port = 0;   // the development server of tools/
};

// One grant of a shell command: from the program's own pages, in windows whose label matches.
struct CommandGrant {
  bool local_pages_only = true;
  std::string window_pattern;
  std::optional<int> scope;
};

struct PermissionTables {
  std::map<std::string, std::vector<CommandGrant>, std::less<>> commands;  // "plugin:window|show" -> grants
  std::map<int, std::vector<std::string>> path_scopes;                      // scope id -> allowed path globs
  std::vector<std::string> opener_url_scope;                                // allowed address globs
};

struct AppContext {
  AppIdentity identity;
  WindowSettings window;
  SecuritySettings security;
  DevelopmentSettings development;
  std::vector<std::string> packaging_icons;
  // The default window icon: resource paths of the program's own icon, one per size.
  std::vector<std::string> window_icon;
  std::map<std::string, std::string> plugin_settings;
  const AssetTable* assets = nullptr;
  PermissionTables permissions;
};

AppContext build_context(const AssetTable& assets);

// Where a shell command call came from.
struct CommandOrigin {
  std::string window_label;
  bool local_page = true;
};

// Nothing when the call may run; otherwise the sentence it is refused with.
// The program's own command "api" always passes.
std::optional<std::string> refuse_command(const PermissionTables& tables, std::string_view command,
                                          const CommandOrigin& origin);

// Whether a glob pattern ("*" for any run of characters) matches the whole text.
bool glob_matches(std::string_view pattern, std::string_view text);

}  // namespace desktop
