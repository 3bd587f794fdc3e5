/*
 * Checks asset tables against the files they were made from, in both directions: entries must
 * unpack to their source bytes and be found by name, and files in the folder must have an entry.
 * The same check runs on the fixture table and on the interface embedded in the program. Other
 * tests cover names that must not match and damaged data.
 */
#include "assets/asset_table.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "assets/test_files.hpp"

namespace desktop {
const AssetTable& fixture_asset_table();
}

namespace {

namespace fs = std::filesystem;
using desktop::testing::read_file;

// Every entry of a table must come back as exactly the bytes of its source file.
void expect_table_matches_folder(const desktop::AssetTable& table, const fs::path& root) {
  std::set<std::string> names;
  for (const auto& entry : table.entries()) {
    names.insert(std::string(entry.name));
    // The leading slash is dropped because joining an absolute path would replace root instead of
    // extending it.
    const fs::path source = root / fs::path(std::string(entry.name.substr(1)));
    // An entry without a source file is expected to hold the fallback page.
    const std::string expected = fs::exists(source) ? read_file(source) : read_file(FOLVANE_FALLBACK_PAGE);
    auto bytes = desktop::decompress_asset(entry);
    ASSERT_TRUE(bytes.has_value()) << entry.name;
    EXPECT_EQ(*bytes, expected) << entry.name;
    EXPECT_EQ(entry.raw_size, expected.size()) << entry.name;
    EXPECT_EQ(table.find(entry.name), &entry) << entry.name;
  }
  // The folder may be absent when the table holds just the fallback page, and iterating it would
  // then throw.
  if (fs::exists(root)) {
    for (const auto& file : fs::recursive_directory_iterator(root)) {
      if (!file.is_regular_file()) continue;
      const std::string name = "/" + fs::relative(file.path(), root).generic_string();
      EXPECT_TRUE(names.count(name)) << "not embedded: " << name;
    }
  }
  EXPECT_TRUE(names.count("/index.html"));
}

TEST(AssetTable, FixtureEntriesDecompressToTheirFiles) {
  expect_table_matches_folder(desktop::fixture_asset_table(), fs::path(FOLVANE_ASSET_TESTDATA) / "site");
  EXPECT_EQ(desktop::fixture_asset_table().entries().size(), 7u);
}

TEST(AssetTable, EmbeddedInterfaceEntriesDecompressToTheirBuiltFiles) {
  expect_table_matches_folder(desktop::embedded_asset_table(), FOLVANE_UI_DIST_DIR);
}

TEST(AssetTable, FindIsExactAndCaseSensitive) {
  const auto& table = desktop::fixture_asset_table();
  EXPECT_NE(table.find("/assets/main.js"), nullptr);
  for (const char* name : {"", "/", "assets/main.js", "/ASSETS/MAIN.JS", "/assets/main.js/", "/assets/main.j"}) {
    EXPECT_EQ(table.find(name), nullptr) << name;
  }
}

TEST(AssetTable, DamagedDataIsReportedNotReturned) {
  const auto& good = *desktop::fixture_asset_table().find("/assets/main.js");
  std::string broken(reinterpret_cast<const char*>(good.compressed.data()), good.compressed.size());
  broken[broken.size() / 2] ^= 0x55;
  // The entry only views the bytes of broken, which must outlive it.
  const desktop::AssetEntry damaged{good.name,
                                    {reinterpret_cast<const unsigned char*>(broken.data()), broken.size()},
                                    good.raw_size,
                                    {}};
  // The file has 26 bytes, so a size of 25 leaves the decoder too little room and it fails.
  const desktop::AssetEntry wrong_size{good.name, good.compressed, good.raw_size - 1, {}};
  EXPECT_FALSE(desktop::decompress_asset(wrong_size).has_value());
  auto result = desktop::decompress_asset(damaged);
  // Brotli data carries no checksum, so a changed byte may still decode. What counts is that the
  // original does not come back.
  if (result) {
    EXPECT_NE(*result, read_file(fs::path(FOLVANE_ASSET_TESTDATA) / "site/assets/main.js"));
  }
}

}  // namespace
