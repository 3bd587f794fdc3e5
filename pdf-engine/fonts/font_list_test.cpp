/*
 * Checks the offered font list by comparing its written JSON, first with indexes built from small
 * made-up files, then with the fonts installed on the computer running the test. The made-up files
 * hold only a word, which is enough because a lookup asks just for a regular file.
 */
#include "fonts/font_list.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "records/json_write.hpp"
#include "testing/temp_folder.hpp"

namespace pdf_engine {
namespace {

namespace fs = std::filesystem;
using pdf_engine::testing::TempFolder;

// Comparing the written text checks the order of the entries as well as their content.
std::string written(const std::vector<app_core::JsonValue>& entries) {
  app_core::JsonValue::Array listed(entries.begin(), entries.end());
  return app_core::write_json(listed);
}

// The closing bracket is left off so that each test can append its further entries, or just "]".
const std::string kStandard = R"([{"family":"Helvetica","installed":true,"standard":true},)"
                              R"({"family":"Times","installed":true,"standard":true},)"
                              R"({"family":"Courier","installed":true,"standard":true})";

TEST(FontList, StandardFamiliesAlwaysOthersOnlyWithTheirFile) {
  TempFolder dir;
  // A folder under a font's name is in the index but fails the file test, so Verdana must not be
  // listed.
  fs::create_directories(dir / "verdana.ttf");
  std::ofstream(dir / "arial.ttf") << "font";
  // Only Arial comes through: deleted.ttf was never made, and "Calibri Bold" gives the key
  // "calibribold", which does not serve plain Calibri.
  std::vector<FontEntry> entries = {
      {"Arial", (dir / "arial.ttf").string()},
      {"Georgia", (dir / "deleted.ttf").string()},
      {"Verdana", (dir / "verdana.ttf").string()},
      {"Calibri Bold", (dir / "arial.ttf").string()},
  };
  EXPECT_EQ(written(font_list(build_font_index(entries, {}))),
            kStandard + R"(,{"family":"Arial","installed":true,"standard":false}])");
  EXPECT_EQ(written(font_list(FontIndex{})), kStandard + "]");
}

TEST(FontList, StandInsUnderTheirOwnNamesEachOnce) {
  TempFolder dir;
  std::vector<FontEntry> entries;
  for (auto name : {"Liberation Sans", "Carlito", "DejaVu Sans", "DejaVu Serif", "Segoe UI"}) {
    fs::path file = dir / (std::string(name) + ".ttf");
    std::ofstream(file) << "font";
    // No family is given, so the list falls back to each file's display name.
    entries.push_back({name, file.string()});
  }
  // Arial -> Liberation Sans, Calibri -> Carlito, Cambria: none, Georgia -> DejaVu Serif, Segoe UI
  // itself, Tahoma and Verdana and Trebuchet MS -> DejaVu Sans, listed once.
  EXPECT_EQ(written(font_list(build_font_index(entries, {}))),
            kStandard + R"(,{"family":"Liberation Sans","installed":true,"standard":false},)"
                        R"({"family":"Carlito","installed":true,"standard":false},)"
                        R"({"family":"DejaVu Serif","installed":true,"standard":false},)"
                        R"({"family":"Segoe UI","installed":true,"standard":false},)"
                        R"({"family":"DejaVu Sans","installed":true,"standard":false}])");
}

TEST(ScanSystemFonts, TheMachinesListOffersTheInstalledStandIns) {
  FontIndex index = scan_system_fonts();
  // An assertion rather than an expectation: without this font the checks below would mean little.
  // The number of keys is printed to tell an empty index from one that lacks the font.
  ASSERT_TRUE(find_font_by_key(index, "dejavusans")) << index.by_key.size();
  EXPECT_TRUE(find_font_by_key(index, "dejavusansbold"));
  for (const auto& [key, path] : index.by_key) {
    std::string ext = path.extension().native();
    EXPECT_TRUE(ext == ".ttf" || ext == ".otf" || ext == ".ttc" || ext == ".TTF" || ext == ".OTF") << path;
  }
  // scripts/setup.sh installs Liberation, DejaVu, Carlito and Caladea; families are listed
  // without style words (Caladea's regular face is "Caladea Regular").
  std::string list = written(font_list(index));
  // A style word here would mean that a display name was listed in place of the family.
  EXPECT_EQ(list.find("Regular"), std::string::npos) << list;
  for (auto family : {"Liberation Sans", "Carlito", "Caladea", "DejaVu Serif", "DejaVu Sans"})
    EXPECT_NE(list.find(std::string(R"("family":")") + family + '"'), std::string::npos) << family << list;
  // Holds only where Arial itself is not installed; its place is then taken by Liberation Sans
  // under its own name.
  EXPECT_EQ(list.find("Arial"), std::string::npos);
}

}  // namespace
}  // namespace pdf_engine
