/*
 * Builds the fixed settings of the desktop program and decides which commands a page may call.
 * build_context fills in the identity, window, development and icon settings and turns the grant
 * list into a table keyed by full command name. refuse_command looks a command up in that table
 * and tests the caller's origin against its grants, with glob_matches comparing the window label.
 * A command missing from the list is refused, except for "api".
 */
#include "config/app_context.hpp"

#include <array>

namespace desktop {

namespace {

// One catalogue and the commands granted in it. The two parts are joined into the key that callers
// must use: "window" and "show" give "plugin:window|show".
struct CatalogueGrants {
  std::string_view catalogue;
  std::initializer_list<std::string_view> commands;
};

// What the page may call: the default sets of the shell's parts, the window's own
// show/focus/title/close/destroy, the dialogs and the opener.
const std::array kGranted = {
    CatalogueGrants{"app", {"bundle_type", "identifier", "name", "register_listener", "remove_listener",
                            "supports_multiple_windows", "shell_version", "version"}},
    CatalogueGrants{"event", {"emit", "emit_to", "listen", "unlisten"}},
    CatalogueGrants{"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
    CatalogueGrants{"menu", {"append", "create_default", "get", "insert", "is_checked", "is_enabled", "items",
                             "new", "popup", "prepend", "remove", "remove_at", "set_accelerator",
                             "set_as_app_menu", "set_as_help_menu_for_nsapp", "set_as_window_menu",
                             "set_as_windows_menu_for_nsapp", "set_checked", "set_enabled", "set_icon",
                             "set_text", "text"}},
    CatalogueGrants{"path", {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
                             "resolve_directory"}},
    CatalogueGrants{"resources", {"close"}},
    CatalogueGrants{"tray", {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
                             "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click",
                             "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"}},
    CatalogueGrants{"webview", {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
    CatalogueGrants{"window", {"activity_name", "available_monitors", "current_monitor", "cursor_position",
                               "get_all_windows", "inner_position", "inner_size", "internal_toggle_maximize",
                               "is_always_on_top", "is_closable", "is_decorated", "is_enabled", "is_focused",
                               "is_fullscreen", "is_maximizable", "is_maximized", "is_minimizable",
                               "is_minimized", "is_resizable", "is_visible", "monitor_from_point",
                               "outer_position", "outer_size", "primary_monitor", "scale_factor",
                               "scene_identifier", "theme", "title", "close", "destroy", "set_focus",
                               "set_title", "show"}},
    CatalogueGrants{"dialog", {"message", "open", "save"}},
    CatalogueGrants{"opener", {"open_url", "reveal_item_in_dir", "open_path"}},
};

// Links the open_path grant to its entry in path_scopes; both sides must use the same number.
constexpr int kAnyPathScope = 1;

// Expands the grant list into one entry per command, each tied to the main window's label. Of
// these only open_path carries a scope.
PermissionTables build_permissions() {
  PermissionTables tables;
  for (const auto& grants : kGranted) {
    for (auto command : grants.commands) {
      std::string name = "plugin:";
      name.append(grants.catalogue).append("|").append(command);
      CommandGrant grant{true, std::string(kMainWindowLabel), std::nullopt};
      if (grants.catalogue == "opener" && command == "open_path") grant.scope = kAnyPathScope;
      // Assigning replaces what was there, so a command listed twice in a catalogue still ends up
      // with a single grant.
      tables.commands[name] = {grant};
    }
  }
  tables.path_scopes[kAnyPathScope] = {"**"};
  tables.opener_url_scope = {"mailto:*", "tel:*", "http://*", "https://*"};
  return tables;
}

}  // namespace

// The context keeps a pointer to the asset table and no copy, so the table must outlive the
// context.
AppContext build_context(const AssetTable& assets) {
  AppContext context;
  // The version goes in twice, as the shared text constant and as three numbers written here.
  // Neither is derived from the other, so a version change has to touch both.
  context.identity = AppIdentity{
      std::string(kProductName),
      std::string(kProductName),
      std::string(kAppIdentifier),
      std::string(kProductVersion),
      SemanticVersion{1, 0, 0},
      "Folvane: edit the text of any PDF in its own font, on your own computer",
      std::string(kProductName),
      "quillfold",
  };

  WindowSettings& window = context.window;
  window.label = std::string(kMainWindowLabel);
  window.page = "/index.html";
  window.title = std::string(kProductName);
  window.width = 1320;
  window.height = 880;
  window.min_width = 900;
  window.min_height = 600;
  window.centred = true;
  window.visible = false;  // the interface shows it at its first render
  window.background = Rgba{238, 240, 243, 255};

  context.development = DevelopmentSettings{"../ui/dist", "http://localhost:1430/", 1431};
  context.packaging_icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.ico"};
  // Each size yields one square icon path, so 16 gives a name ending in "16x16.png". The files
  // must exist under exactly these names.
  for (int size : {16, 24, 32, 48, 64, 256}) {
    const std::string side = std::to_string(size);
    context.window_icon.push_back("/com/folvane/app/icons/" + side + "x" + side + ".png");
  }
  context.assets = &assets;
  context.permissions = build_permissions();
  return context;
}

// "*" stands for any run of characters, also an empty one or one with slashes; everything else
// must match literally and with its letter case. The whole text has to match, so an empty pattern
// fits only empty text. With "a*bc" and "abbc", the star first takes nothing, "b" matches, then
// "c" fails against the second "b"; the star takes one character more and "bc" matches to the end.
bool glob_matches(std::string_view pattern, std::string_view text) {
  // Iterative matching with one back-tracking point per "*".
  std::size_t p = 0, t = 0, star = std::string_view::npos, resume = 0;
  while (t < text.size()) {
    // The star is tested before the literal comparison, since a "*" in the text would otherwise
    // use up the pattern's star as a plain character.
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      // Lets the latest star take one more character and tries the rest again. Earlier stars need
      // no retry, because the latest can take up whatever they would have.
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // The text is used up, so what remains of the pattern may only be stars, which were skipped just
  // above.
  return p == pattern.size();
}

// Returns nothing when the command may run and the refusal message when it may not, so an empty
// result means yes.
std::optional<std::string> refuse_command(const PermissionTables& tables, std::string_view command,
                                          const CommandOrigin& origin) {
  // This name is answered before the table is read, so it needs no grant and its origin is not
  // looked at here.
  if (command == "api") return std::nullopt;
  const auto found = tables.commands.find(command);
  if (found == tables.commands.end()) {
    // Names with the "plugin:" prefix are reported as not allowed, others as not found, though
    // both are simply absent from the table.
    if (command.starts_with("plugin:")) return "Command " + std::string(command) + " not allowed";
    return "Command " + std::string(command) + " not found";
  }
  // One fitting grant is enough. A grant that fails on the page or the window label passes the
  // decision to the next, and an empty list refuses.
  for (const auto& grant : found->second) {
    if (grant.local_pages_only && !origin.local_page) continue;
    if (!glob_matches(grant.window_pattern, origin.window_label)) continue;
    return std::nullopt;
  }
  return "Command " + std::string(command) + " not allowed";
}

}  // namespace desktop
