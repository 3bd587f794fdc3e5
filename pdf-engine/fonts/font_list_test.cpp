#include "fonts/font_list.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "records/json_write.hpp"

namespace pdf_engine {
namespace {

namespace fs = std::filesystem;

TEST(FontNameKey, KeepsLowerCaseLettersAndDigits) {
  EXPECT_EQ(font_name_key("Trebuchet MS"), "trebuchetms");
  EXPECT_EQ(font_name_key("Segoe UI Bold"), "segoeuibold");
  EXPECT_EQ(font_name_key("Noto-Sans 3"), "notosans3");
}

TEST(FontList, StandardFamiliesAlwaysOthersOnlyWithTheirFile) {
  fs::path dir = fs::temp_directory_path() / ("folvane-fonts-" + std::to_string(getpid()));
  fs::create_directories(dir / "verdana.ttf");
  std::ofstream(dir / "arial.ttf") << "font";
  FontIndex index;
  index.fonts["arial"] = {"Arial", dir / "arial.ttf"};
  index.fonts["georgia"] = {"Georgia", dir / "deleted.ttf"};
  index.fonts["verdana"] = {"Verdana", dir / "verdana.ttf"};
  index.fonts["calibribold"] = {"Calibri Bold", dir / "arial.ttf"};

  app_core::JsonValue::Array listed;
  for (auto& entry : font_list(index)) listed.push_back(entry);
  EXPECT_EQ(app_core::write_json(listed),
            R"([{"family":"Helvetica","installed":true,"standard":true},)"
            R"({"family":"Times","installed":true,"standard":true},)"
            R"({"family":"Courier","installed":true,"standard":true},)"
            R"({"family":"Arial","installed":true,"standard":false}])");
  EXPECT_EQ(font_list(FontIndex{}).size(), 3u);
  fs::remove_all(dir);
}

TEST(ScanSystemFonts, IndexesTheInstalledFiles) {
  FontIndex index = scan_system_fonts();
  // The build machine carries DejaVu; each entry names a TrueType or OpenType file.
  ASSERT_TRUE(index.fonts.count("dejavusans")) << index.fonts.size();
  EXPECT_TRUE(index.fonts.count("dejavusansbold"));
  for (const auto& [key, font] : index.fonts) {
    std::string ext = font.file.extension().native();
    EXPECT_TRUE(ext == ".ttf" || ext == ".otf" || ext == ".ttc" || ext == ".TTF" || ext == ".OTF") << font.file;
  }
}

}  // namespace
}  // namespace pdf_engine
