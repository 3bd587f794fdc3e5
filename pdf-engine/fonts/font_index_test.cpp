#include "fonts/font_index.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "fonts/fontconfig_entries.hpp"
#include "testing/temp_folder.hpp"

namespace pdf_engine {
namespace {

namespace fs = std::filesystem;
using pdf_engine::testing::TempFolder;

TEST(FontNameKey, KeepsLettersAndDigitsInFullLowerCase) {
  struct Case {
    std::string name, key;
  };
  const Case cases[] = {
      {"Times New Roman", "timesnewroman"},
      {"Segoe UI", "segoeui"},
      {"Arial-BoldMT", "arialboldmt"},
      {" \t  ", ""},
      {"Noto-Sans 3", "notosans3"},
      {"\u216B", "\u217B"},             // Roman numeral twelve, category Nl
      {"\u0130stanbul", "i\u0307stanbul"},  // capital I with dot above: two characters
      {"\u00C4rger Grotesk \u00B2", "\u00E4rgergrotesk\u00B2"},  // superscript two is No
      {"Caf\xC3", "caf"},               // a cut-off UTF-8 sequence is dropped
      {"\xCE\x9C\xCE\x91 & \xE2\x84\xA2", "\xCE\xBC\xCE\xB1"},  // Greek kept, & and (TM) dropped
  };
  for (const Case& c : cases) EXPECT_EQ(font_name_key(c.name), c.key) << c.name;
}

// Files made in a test folder: the index is built from entries, the lookups test the files.
class FontIndexRules : public ::testing::Test {
 protected:
  fs::path file(const std::string& name) {
    fs::path path = folder_.path() / name;
    std::ofstream(path) << "font";
    return path;
  }
  std::string lookup_path(const FontIndex& index, const std::string& key) {
    auto found = index.by_key.find(key);
    return found == index.by_key.end() ? "" : found->second.filename().string();
  }
  TempFolder folder_;
};

TEST_F(FontIndexRules, KeysAndFilesFollowTheListRules) {
  const std::string dir = folder_.path().string() + "/";
  for (auto name : {"a.TTC", "b.ttf", "c.ttf", "d.ttc", "cambria.ttc", "ARIAL.TTF", "m.ttc", "u.otf",
                    "keep.ttf", "user.ttc"})
    file(name);
  std::vector<FontEntry> machine = {
      {"Alpha (TrueType)", dir + "a.TTC"},  // a collection first ...
      {"Alpha Bold", dir + "a.TTC"},
      {"Alpha", dir + "b.ttf"},              // ... loses its key to a single font
      {"Gamma", dir + "c.ttf"},              // a single font first ...
      {"Gamma", dir + "d.ttc"},              // ... keeps it against a collection
      {"Cambria & Cambria Math (TrueType)", dir + "cambria.ttc"},
      {"Arial (TrueType)", "ARIAL.TTF"},     // relative: in the fonts folder
      {"Arial Fon", "arial.FON"},
      {"Arial Backup", "arial.ttf.bak"},
      {"Mu", dir + "m.ttc"},
      {"Keep", dir + "keep.ttf"},
      {"(Nameless)", dir + "u.otf"},
  };
  std::vector<FontEntry> user = {
      {"Mu", dir + "u.otf"},          // replaces the machine's collection
      {"Keep", dir + "user.ttc"},     // the machine's single font stays
      {"Newcomer", dir + "user.ttc"},
  };
  FontIndex index = build_font_index(machine, user, folder_.path());

  EXPECT_EQ(lookup_path(index, "alpha"), "b.ttf");
  EXPECT_EQ(lookup_path(index, "alphabold"), "a.TTC");
  EXPECT_EQ(lookup_path(index, "gamma"), "c.ttf");
  EXPECT_EQ(lookup_path(index, "cambria"), "cambria.ttc");
  EXPECT_EQ(lookup_path(index, "cambriamath"), "cambria.ttc");
  EXPECT_EQ(lookup_path(index, "arial"), "ARIAL.TTF");
  EXPECT_EQ(index.by_key.at("arial"), folder_.path() / "ARIAL.TTF");
  EXPECT_EQ(lookup_path(index, "arialfon"), "");
  EXPECT_EQ(lookup_path(index, "arialbackup"), "");
  EXPECT_EQ(lookup_path(index, "mu"), "u.otf");
  EXPECT_EQ(lookup_path(index, "keep"), "keep.ttf");
  EXPECT_EQ(lookup_path(index, "newcomer"), "user.ttc");
  EXPECT_EQ(lookup_path(index, ""), "u.otf");  // a name that begins with "(" gives the empty key

  // The first display name of a file stays; it is the family of every key of the file.
  EXPECT_EQ(find_font_by_key(index, "cambriamath")->family, "Cambria & Cambria Math");
  EXPECT_EQ(find_font_by_key(index, "alphabold")->family, "Alpha");
  EXPECT_EQ(find_font_by_key(index, "")->family, "");
  // A path without a display name gives the key as the family.
  index.by_path.erase(folder_.path() / "c.ttf");
  EXPECT_EQ(find_font_by_key(index, "gamma")->family, "gamma");
}

TEST_F(FontIndexRules, ARegularFaceAlsoAnswersToItsFamily) {
  for (auto name : {"cr.ttf", "cb.ttf", "p.otf", "sc.ttf", "t.ttf", "tb.ttf", "n.ttf"}) file(name);
  const std::string dir = folder_.path().string() + "/";
  FontIndex index = build_font_index(
      {
          {"Caladea Bold", dir + "cb.ttf", "Caladea"},  // not the regular face
          {"Caladea Regular", dir + "cr.ttf", "Caladea"},
          {"P052 Roman", dir + "p.otf", "P052"},
          {"Serif Condensed", dir + "sc.ttf", "Serif"},  // a width is no regular face
          {"Taken", dir + "t.ttf"},                       // the key is held: it stays
          {"Taken Book", dir + "tb.ttf", "Taken"},
          {"Nameless", dir + "n.ttf"},                    // no family known
      },
      {});
  const std::pair<std::string, std::string> keys[] = {
      {"caladea", "cr.ttf"}, {"caladearegular", "cr.ttf"}, {"caladeabold", "cb.ttf"}, {"p052", "p.otf"},
      {"serif", ""},         {"taken", "t.ttf"},           {"takenbook", "tb.ttf"},
  };
  for (const auto& [key, found] : keys) EXPECT_EQ(lookup_path(index, key), found) << key;
  EXPECT_EQ(index.family_by_path.at(folder_.path() / "cr.ttf"), "Caladea");
  EXPECT_EQ(index.family_by_path.count(folder_.path() / "n.ttf"), 0u);
  EXPECT_EQ(find_font_by_key(index, "caladea")->family, "Caladea Regular");  // the face's own name
}

TEST_F(FontIndexRules, LookupsTestTheFileFollowingLinks) {
  fs::path real = file("real.ttf");
  fs::create_directory(folder_.path() / "folder.ttf");
  fs::create_symlink(real, folder_.path() / "link.ttf");
  fs::create_symlink(folder_.path() / "gone.ttf", folder_.path() / "dangling.ttf");
  fs::path deleted = file("deleted.ttf");
  FontIndex index = build_font_index(
      {{"Real", real.string()}, {"Folder", (folder_.path() / "folder.ttf").string()},
       {"Link", (folder_.path() / "link.ttf").string()},
       {"Dangling", (folder_.path() / "dangling.ttf").string()}, {"Deleted", deleted.string()}},
      {});
  fs::remove(deleted);
  EXPECT_TRUE(find_font_by_key(index, "real"));
  EXPECT_TRUE(find_font_by_key(index, "link"));  // fonts reached through links are normal here
  EXPECT_FALSE(find_font_by_key(index, "folder"));
  EXPECT_FALSE(find_font_by_key(index, "dangling"));
  EXPECT_FALSE(find_font_by_key(index, "deleted"));
  EXPECT_FALSE(find_font_by_key(index, "absent"));
  EXPECT_EQ(*find_font_by_key(index, "link"), (InstalledFont{folder_.path() / "link.ttf", "Link"}));
}

// Debian's Liberation, DejaVu and URW fonts in a folder of their own, indexed through fontconfig.
TEST(FontIndexOfRealFonts, FolderOfLiberationDejaVuAndUrwFonts) {
  TempFolder folder;
  const char* files[] = {
      "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
      "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf",
      "/usr/share/fonts/truetype/liberation2/LiberationSerif-Italic.ttf",
      "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
      "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf",
      "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf",
      "/usr/share/fonts/opentype/urw-base35/P052-Roman.otf",
      "/usr/share/fonts/truetype/crosextra/Caladea-Regular.ttf",
  };
  for (const char* f : files) {
    ASSERT_TRUE(fs::exists(f)) << f << " (scripts/setup.sh installs it)";
    fs::create_symlink(f, folder.path() / fs::path(f).filename());
  }
  std::vector<FontEntry> entries = font_entries_in_folder(folder.path());
  ASSERT_EQ(entries.size(), std::size(files));
  EXPECT_TRUE(std::is_sorted(entries.begin(), entries.end(),
                             [](const FontEntry& a, const FontEntry& b) { return a.file < b.file; }));
  FontIndex index = build_font_index(entries, {});
  struct Case {
    std::string key, family, file;
  };
  const Case cases[] = {
      {"liberationsans", "Liberation Sans", "LiberationSans-Regular.ttf"},
      {"liberationsansbold", "Liberation Sans Bold", "LiberationSans-Bold.ttf"},
      {"liberationserifitalic", "Liberation Serif Italic", "LiberationSerif-Italic.ttf"},
      {"dejavusans", "DejaVu Sans", "DejaVuSans.ttf"},
      {"dejavusansmonobold", "DejaVu Sans Mono Bold", "DejaVuSansMono-Bold.ttf"},
      {"nimbussans", "Nimbus Sans", "NimbusSans-Regular.otf"},  // the readable full name
      {"p052roman", "P052 Roman", "P052-Roman.otf"},
      {"p052", "P052 Roman", "P052-Roman.otf"},  // the family names its regular face too
      {"caladea", "Caladea Regular", "Caladea-Regular.ttf"},
  };
  for (const Case& c : cases) {
    std::optional<InstalledFont> font = find_font_by_key(index, c.key);
    ASSERT_TRUE(font) << c.key;
    EXPECT_EQ(font->family, c.family);
    EXPECT_EQ(font->path.filename(), c.file);
  }
  // Families as fontconfig reads them, without style words.
  const std::pair<std::string, std::string> families[] = {
      {"LiberationSans-Bold.ttf", "Liberation Sans"}, {"LiberationSerif-Italic.ttf", "Liberation Serif"},
      {"DejaVuSansMono-Bold.ttf", "DejaVu Sans Mono"}, {"P052-Roman.otf", "P052"},
      {"Caladea-Regular.ttf", "Caladea"},
  };
  for (const auto& [file, family] : families) EXPECT_EQ(index.family_by_path.at(folder.path() / file), family) << file;
  EXPECT_FALSE(find_font_by_key(index, "liberationserif"));  // only its italic is in the folder
}

TEST(FontIndexOfRealFonts, MachineFontconfigAndTheUsersFolder) {
  TempFolder home;
  fs::create_directories(home.path() / ".fonts");
  fs::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf",
                home.path() / ".fonts" / "MyOwnSerif.ttf");
  std::string old_home = std::getenv("HOME") ? std::getenv("HOME") : "";
  setenv("HOME", home.path().c_str(), 1);
  unsetenv("XDG_DATA_HOME");
  InstalledFontLists lists = installed_font_entries();
  setenv("HOME", old_home.c_str(), 1);

  ASSERT_EQ(lists.user.size(), 1u);
  EXPECT_EQ(fs::path(lists.user[0].file).filename(), "MyOwnSerif.ttf");
  EXPECT_EQ(lists.user[0].name, "DejaVu Serif Bold");
  for (const FontEntry& entry : lists.machine)
    EXPECT_EQ(fs::path(entry.file).string().rfind(home.path().string(), 0), std::string::npos);
  // Each file once, sorted by path.
  for (size_t i = 1; i < lists.machine.size(); ++i) EXPECT_LT(lists.machine[i - 1].file, lists.machine[i].file);

  FontIndex index = build_font_index(lists.machine, lists.user);
  for (auto key : {"dejavusans", "dejavusansbold", "liberationsans", "liberationserifbolditalic", "nimbussans"})
    EXPECT_TRUE(find_font_by_key(index, key)) << key;
  // The machine's file keeps the key the user's copy also names.
  EXPECT_EQ(index.by_key.at("dejavuserifbold").filename(), "DejaVuSerif-Bold.ttf");
  for (const auto& [key, path] : index.by_key) EXPECT_TRUE(index.by_path.count(path)) << key;
}

}  // namespace
}  // namespace pdf_engine
