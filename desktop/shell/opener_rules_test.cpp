/*
 * Checks the opener's rules against the configured address scope, against real files in a
 * temporary folder, and against a sample list of dropped files. Refusals are compared with their
 * full sentence, so a change of wording shows up here too.
 */
#include "shell/opener_rules.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "config/app_context.hpp"

namespace desktop {
const AssetTable& fixture_asset_table();
}

namespace {

namespace fs = std::filesystem;

TEST(OpenerScope, AddressesOfTheInterfaceOpenOthersAreRefused) {
  // Takes its own list, as the context is a temporary that ends with this statement.
  const auto scope = desktop::build_context(desktop::fixture_asset_table()).permissions.opener_url_scope;
  for (const char* url : {"https://folvane.app/help", "http://example.com/", "mailto:support@folvane.app?subject=1.0.0",
                          "tel:+441234"}) {
    EXPECT_EQ(desktop::refuse_url(scope, url), std::nullopt) << url;
  }
  // The blank and the line break are refused before a pattern is tried; the upper-case address
  // fails because patterns compare case.
  for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "ftp://example.com", "HTTPS://EXAMPLE.COM",
                          "https://example.com/a b", "https://example.com/\n--flag", "", "/usr/bin/xterm",
                          "smb://host/share", "app://localhost/index.html"}) {
    EXPECT_EQ(desktop::refuse_url(scope, url), "Not allowed to open the address " + std::string(url)) << url;
  }
}

TEST(OpenerScope, OpenPathTakesExistingFoldersOnly) {
  // The process id keeps runs at the same time out of each other's folder.
  const fs::path root = fs::temp_directory_path() / ("folvane-opener-" + std::to_string(::getpid()));
  fs::create_directories(root / "folder");
  std::ofstream(root / "file.pdf") << "%PDF";
  fs::create_directory_symlink(root / "folder", root / "link");
  EXPECT_EQ(desktop::refuse_folder(root / "folder"), std::nullopt);
  EXPECT_EQ(desktop::refuse_folder(root / "link"), std::nullopt);
  // In order: a file, a missing entry, a relative path and an empty one.
  for (const fs::path& refused : {root / "file.pdf", root / "missing", fs::path("relative"), fs::path()}) {
    EXPECT_EQ(desktop::refuse_folder(refused), "Only an existing folder can be opened: " + refused.string());
  }
  EXPECT_EQ(desktop::refuse_reveal(root / "file.pdf"), std::nullopt);
  EXPECT_EQ(desktop::refuse_reveal(root / "missing"), "There is nothing to show at " + (root / "missing").string());
  fs::remove_all(root);
}

TEST(DroppedFiles, UriListBecomesLocalPaths) {
  // Of five lines, the comment, the https address and the blank one drop out; "%20" is decoded to
  // a space.
  const auto paths = desktop::paths_from_uri_list(
      "# comment\r\nfile:///home/a/My%20File.pdf\r\nhttps://example.com/x.pdf\r\nfile:///tmp/b.png\r\n\r\n");
  EXPECT_EQ(paths, (std::vector<std::string>{"/home/a/My File.pdf", "/tmp/b.png"}));
  EXPECT_TRUE(desktop::paths_from_uri_list("").empty());
  // A single line without a line break still counts.
  EXPECT_EQ(desktop::paths_from_uri_list("file:///x.pdf"), std::vector<std::string>{"/x.pdf"});
}

}  // namespace
