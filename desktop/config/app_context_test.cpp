/*
 * Checks the built configuration by its values, and the admission and glob functions by accepted
 * and refused examples. The tests share one context, built at its first use and only read
 * afterwards, so their order does not matter. The admission tests hand its permission tables to
 * refuse_command together with an origin, and expect either nothing or the exact sentence of the
 * refusal.
 */
#include "config/app_context.hpp"

#include <gtest/gtest.h>

namespace desktop {
// Must give the same object on each call, because a test below compares its address with the
// pointer kept in the context.
const AssetTable& fixture_asset_table();
}

namespace {

// The local static is built once, even with several threads, and the returned reference stays
// valid until the program ends.
const desktop::AppContext& context() {
  static const desktop::AppContext built = desktop::build_context(desktop::fixture_asset_table());
  return built;
}

TEST(AppContext, IdentityAndWindow) {
  const auto& c = context();
  EXPECT_EQ(c.identity.product_name, "Folvane");
  EXPECT_EQ(c.identity.identifier, "com.folvane.app");
  EXPECT_EQ(c.identity.version, "1.0.0");
  EXPECT_EQ(c.identity.semver.major, 1);
  const auto& w = c.window;
  EXPECT_EQ(w.label, "main");
  EXPECT_EQ(w.title, "Folvane");
  EXPECT_EQ(w.page, "/index.html");
  EXPECT_EQ(w.width, 1320);
  EXPECT_EQ(w.height, 880);
  EXPECT_EQ(w.min_width, 900);
  EXPECT_EQ(w.min_height, 600);
  EXPECT_TRUE(w.centred);
  EXPECT_FALSE(w.visible);
  EXPECT_EQ(w.background.red, 0xee);
  EXPECT_EQ(w.background.green, 0xf0);
  EXPECT_EQ(w.background.blue, 0xf3);
  EXPECT_EQ(w.background.alpha, 255);
  EXPECT_TRUE(w.file_drop);
  EXPECT_FALSE(w.zoom_hotkeys);
  // Compares addresses, not contents: the context points at the caller's table, which therefore
  // has to outlive it.
  EXPECT_EQ(c.assets, &desktop::fixture_asset_table());
  EXPECT_EQ(c.development.development_api_port, 1431);
}

TEST(Admission, ApiAndEveryUsedShellCommandPass) {
  const desktop::CommandOrigin main_window{"main", true};
  for (const char* command :
       {"api", "plugin:window|show", "plugin:window|set_focus", "plugin:window|set_title", "plugin:window|destroy",
        "plugin:window|close", "plugin:window|is_visible", "plugin:event|listen", "plugin:event|unlisten",
        "plugin:event|emit", "plugin:dialog|open", "plugin:dialog|save", "plugin:dialog|message",
        "plugin:opener|open_url", "plugin:opener|open_path", "plugin:opener|reveal_item_in_dir",
        "plugin:app|version", "plugin:path|join", "plugin:webview|webview_size"}) {
    EXPECT_EQ(desktop::refuse_command(context().permissions, command, main_window), std::nullopt) << command;
  }
  // Counts command names, not grants: a second grant for a listed command leaves the number as it
  // is, while a new name changes it.
  EXPECT_EQ(context().permissions.commands.size(), 103u);
}

TEST(Admission, OtherCommandsAreRefusedWithTheirMessages) {
  const desktop::CommandOrigin main_window{"main", true};
  // Plain names are answered with "not found", names starting with "plugin:" with "not allowed".
  // Case counts: "Api" and "plugin:window|Show" fail although "api" and "plugin:window|show" pass.
  const std::pair<const char*, const char*> cases[] = {
      {"Api", "Command Api not found"},
      {"apis", "Command apis not found"},
      {"pdf_open", "Command pdf_open not found"},
      {"plugin:window|maximize", "Command plugin:window|maximize not allowed"},
      {"plugin:window|set_size", "Command plugin:window|set_size not allowed"},
      {"plugin:webview|set_webview_zoom", "Command plugin:webview|set_webview_zoom not allowed"},
      {"plugin:shell|execute", "Command plugin:shell|execute not allowed"},
      {"plugin:fs|read_file", "Command plugin:fs|read_file not allowed"},
      {"plugin:window|Show", "Command plugin:window|Show not allowed"},
  };
  for (const auto& [command, message] : cases) {
    EXPECT_EQ(desktop::refuse_command(context().permissions, command, main_window), message) << command;
  }
  // Admitted commands only from the program's own pages in the window "main".
  EXPECT_EQ(desktop::refuse_command(context().permissions, "plugin:window|show", {"other", true}),
            "Command plugin:window|show not allowed");
  // Differs from the admitted origin in the page alone, as the case before differs in the label
  // alone.
  EXPECT_EQ(desktop::refuse_command(context().permissions, "plugin:window|show", {"main", false}),
            "Command plugin:window|show not allowed");
  EXPECT_EQ(desktop::refuse_command(context().permissions, "api", {"main", true}), std::nullopt);
}

TEST(Admission, OpenPathCarriesTheAnyPathScope) {
  const auto& grants = context().permissions.commands.at("plugin:opener|open_path");
  // Stops the test here when the list is empty, since the next lines index it.
  ASSERT_EQ(grants.size(), 1u);
  ASSERT_TRUE(grants[0].scope.has_value());
  EXPECT_EQ(context().permissions.path_scopes.at(*grants[0].scope), std::vector<std::string>{"**"});
  EXPECT_FALSE(context().permissions.commands.at("plugin:opener|open_url")[0].scope.has_value());
}

TEST(Glob, Matching) {
  EXPECT_TRUE(desktop::glob_matches("https://*", "https://example.com/a"));
  // A star also matches an empty run, so nothing needs to follow the slashes.
  EXPECT_TRUE(desktop::glob_matches("https://*", "https://"));
  EXPECT_FALSE(desktop::glob_matches("https://*", "http://example.com"));
  EXPECT_TRUE(desktop::glob_matches("main", "main"));
  EXPECT_FALSE(desktop::glob_matches("main", "main2"));
  // The stars take "XX" and "YY". In the next case no "c" is left for the end of the pattern.
  EXPECT_TRUE(desktop::glob_matches("a*b*c", "aXXbYYc"));
  EXPECT_FALSE(desktop::glob_matches("a*b*c", "aXXbYY"));
  EXPECT_TRUE(desktop::glob_matches("**", ""));
}

}  // namespace
