/*
 * Checks lookup, media types, policy text and path decoding, partly with literal cases and partly
 * through a small fixture table. Some served bodies are compared with files in the test data
 * folder, so the fixture table must have been built from those same files. The expected policies
 * are written out in full, so a change to a directive or to the order has to be repeated here.
 */
#include "assets/asset_serving.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "assets/content_policy.hpp"
#include "assets/test_files.hpp"

namespace desktop {
const AssetTable& fixture_asset_table();
}

namespace {

namespace fs = std::filesystem;

// The cases reach each step of the chain. "/ABOUT" ends at the page because names are compared
// with their letter case, unlike extensions.
TEST(AssetServing, LookupChain) {
  struct Case {
    const char* request;
    const char* answered_by;
  };
  const Case cases[] = {
      {"/index.html", "/index.html"},
      {"/assets/main.js", "/assets/main.js"},
      {"/about", "/about.html"},            // + ".html"
      {"/about.html", "/about.html"},
      {"/docs", "/docs/index.html"},        // + "/index.html"
      {"/docs/", "/docs/index.html"},
      {"/", "/index.html"},                 // unknown paths -> the page
      {"/nothing/here", "/index.html"},
      {"/assets/missing.js", "/index.html"},
      {"/ABOUT", "/index.html"},
  };
  for (const auto& c : cases) {
    const auto* entry = desktop::resolve_asset(desktop::fixture_asset_table(), c.request);
    // A null entry has to stop the test here, since the next check reads through it.
    ASSERT_NE(entry, nullptr) << c.request;
    EXPECT_EQ(entry->name, c.answered_by) << c.request;
  }
  std::vector<std::string> misses;
  desktop::resolve_asset(desktop::fixture_asset_table(), "/deep/link", &misses);
  // The fourth candidate, "/index.html", is found, so just the three names before it are recorded.
  EXPECT_EQ(misses, (std::vector<std::string>{"/deep/link", "/deep/link.html", "/deep/link/index.html"}));
}

TEST(AssetServing, MediaTypes) {
  // "/a.JPG" shows that letter case is ignored, and "/dir.v2/file" that a dot in a folder name
  // does not start an extension.
  const std::pair<const char*, const char*> cases[] = {
      {"/index.html", "text/html"},       {"/assets/a.js", "text/javascript"},
      {"/assets/a.mjs", "text/javascript"}, {"/assets/a.css", "text/css"},
      {"/a.svg", "image/svg+xml"},        {"/a.png", "image/png"},
      {"/a.JPG", "image/jpeg"},           {"/a.woff2", "font/woff2"},
      {"/a.json", "application/json"},    {"/a.ico", "image/x-icon"},
      {"/noextension", "application/octet-stream"},
      {"/dir.v2/file", "application/octet-stream"},
      {"/a.unknown", "application/octet-stream"},
  };
  for (const auto& [name, type] : cases) EXPECT_EQ(desktop::media_type_for(name), type) << name;
}

TEST(AssetServing, ExactContentPolicy) {
  // Without hashes script-src is still written, with 'self' alone.
  EXPECT_EQ(desktop::page_content_policy({}, {}),
            "default-src 'self' app://localhost; img-src 'self' blob: data:; "
            "style-src 'self' 'unsafe-inline'; font-src 'self' data:; "
            "connect-src 'self' app://localhost; script-src 'self'");
  // One shared hash and two page hashes pin the order: shared ones first, then the page's own as
  // given.
  const std::string_view all[] = {"'sha256-A'"};
  const std::string_view page[] = {"'sha256-B'", "'sha256-C'"};
  EXPECT_EQ(desktop::page_content_policy(all, page),
            "default-src 'self' app://localhost; img-src 'self' blob: data:; "
            "style-src 'self' 'unsafe-inline'; font-src 'self' data:; "
            "connect-src 'self' app://localhost; script-src 'self' 'sha256-A' 'sha256-B' 'sha256-C'");
}

TEST(AssetServing, PagesCarryThePolicyWithTheirInlineScriptHashes) {
  // The fixture has no such file, so the page answers with status 200, and name holds the entry
  // that answered instead of the requested path.
  const auto page = desktop::serve_asset(desktop::fixture_asset_table(), "/somewhere");
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.name, "/index.html");
  EXPECT_EQ(page.media_type, "text/html");
  EXPECT_EQ(page.body, desktop::testing::read_file(fs::path(FOLVANE_ASSET_TESTDATA) / "site/index.html"));
  // sha256 of "window.inline = 1;" in Base64.
  EXPECT_EQ(page.content_policy,
            "default-src 'self' app://localhost; img-src 'self' blob: data:; "
            "style-src 'self' 'unsafe-inline'; font-src 'self' data:; "
            "connect-src 'self' app://localhost; "
            "script-src 'self' 'sha256-UqLDfmCvJsc/HxyYTrEunHj/eJcqs6Dph5KZHCgcaWg='");

  const auto script = desktop::serve_asset(desktop::fixture_asset_table(), "/assets/main.js");
  EXPECT_EQ(script.media_type, "text/javascript");
  EXPECT_EQ(script.body, "export const answer = 42;\n");
  EXPECT_TRUE(script.content_policy.empty());

  const auto picture = desktop::serve_asset(desktop::fixture_asset_table(), "/assets/dot.png");
  EXPECT_EQ(picture.media_type, "image/png");
  EXPECT_EQ(picture.body, desktop::testing::read_file(fs::path(FOLVANE_ASSET_TESTDATA) / "site/assets/dot.png"));

  // An empty file takes the zero-size branch of decompress_asset and must give 200 with an empty
  // body, not the 500 of damaged data.
  const auto empty = desktop::serve_asset(desktop::fixture_asset_table(), "/assets/empty.txt");
  EXPECT_EQ(empty.status, 200);
  EXPECT_EQ(empty.body, "");
}

TEST(AssetServing, RequestPaths) {
  // "%zz" has no hex digits and "%2" ends one digit short, so both stay as written. An empty
  // target becomes "/".
  const std::pair<const char*, const char*> cases[] = {
      {"/a/b.js?v=3", "/a/b.js"},
      {"/a%20b.html#top", "/a b.html"},
      {"/bad%zzescape", "/bad%zzescape"},
      {"/end%2", "/end%2"},
      {"", "/"},
      {"relative", "/relative"},
  };
  for (const auto& [target, path] : cases) EXPECT_EQ(desktop::request_path_of(target), path) << target;
}

}  // namespace
