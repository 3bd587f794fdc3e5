#include "fonts/font_names.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <tuple>

#include "fonts/font_aliases.hpp"
#include "testing/temp_folder.hpp"

namespace pdf_engine {
namespace {

namespace fs = std::filesystem;
using pdf_engine::testing::TempFolder;
using Keys = std::vector<std::string>;

// Only a tag of exactly six capitals before the first "+" goes: five or seven letters, small
// letters or a digit leave the name whole. A second "+" belongs to the name, and a bare tag leaves
// an empty one.
TEST(FontNames, StripSubsetTag) {
  const std::pair<std::string, std::string> cases[] = {
      {"ABCDEF+Arial", "Arial"},   {"ABCDE+Arial", "ABCDE+Arial"}, {"abcdef+Arial", "abcdef+Arial"},
      {"ABCDEFG+Arial", "ABCDEFG+Arial"}, {"ABCDEF+", ""},        {"ABC1EF+Arial", "ABC1EF+Arial"},
      {"Arial", "Arial"},          {"ABCDEF+Arial+Bold", "Arial+Bold"},
  };
  for (const auto& [name, stripped] : cases) EXPECT_EQ(strip_subset_tag(name), stripped) << name;
}

TEST(FontNames, FamiliesWithoutBlanksAreWrittenAsTheInstalledOnes) {
  const std::tuple<std::string, std::string, std::optional<std::string>> spellings[] = {
      {"DejaVuSerif", "DejaVu Serif Bold", "DejaVu Serif"},
      {"liberation-serif", "Liberation Serif", "Liberation Serif"},
      {"DejaVuSans", "DejaVu Sans Mono", "DejaVu Sans"},
      {"DejaVuSans", "DejaVu SansMono", std::nullopt},  // the start must end a word
      {"Liberation", "Liberation Serif", "Liberation"},
      {"Arial", "Liberation Sans", std::nullopt},
      {"", "Liberation Sans", std::nullopt},
      {"LiberationSerifItalicX", "Liberation Serif Italic", std::nullopt},
  };
  for (const auto& [name, installed, spelled] : spellings) EXPECT_EQ(spelled_like(name, installed), spelled) << name;

  // The two maps exercise separate sources. "LiberationSerif" is spelled from a full name in
  // by_path with its "Bold" cut off, while "DejaVuSerif" can be matched only through
  // family_by_path. "TimesNewRoman" has no match in either and comes back unchanged.
  FontIndex index;
  index.by_path = {{"/f/a.ttf", "Liberation Serif Bold"}, {"/f/b.ttf", "Caladea Regular"}};
  index.family_by_path = {{"/f/c.ttf", "DejaVu Serif"}};
  const std::pair<std::string, std::string> families[] = {
      {"LiberationSerif", "Liberation Serif"}, {"DejaVuSerif", "DejaVu Serif"}, {"Caladea", "Caladea"},
      {"Nimbus Roman", "Nimbus Roman"},         {"TimesNewRoman", "TimesNewRoman"}, {"", ""},
  };
  for (const auto& [family, shown] : families) EXPECT_EQ(display_family(family, index), shown) << family;
  const std::vector<InstalledFont> found = {{"/f/d.ttf", "DejaVu Sans Bold"}};
  EXPECT_EQ(display_family("DejaVuSans", found), "DejaVu Sans");
  // The letters of "DejaVuSerif" and "DejaVu Sans Bold" part after "DejaVuS", so nothing is
  // respelled.
  EXPECT_EQ(display_family("DejaVuSerif", found), "DejaVuSerif");
}

// The order of the cuts shows in the results: blanks at the ends, including U+00A0 and U+3000,
// then the "MT" and "PS" endings, then one comma, then one hyphen.
TEST(FontNames, NormalizeFontName) {
  const std::pair<std::string, std::string> cases[] = {
      {"ArialMT", "Arial"},
      {"TimesNewRomanPSMT", "TimesNewRoman"},
      {"TimesNewRomanPS", "TimesNewRoman"},
      {"  Arial MT", "Arial "},  // trimmed first; the blank before "MT" stays
      {"Arial,", "Arial"},
      {"Arial-", "Arial"},
      {"Arial-,", "Arial"},      // the comma goes first, then the hyphen
      {"Arial,-", "Arial,"},     // not the other way round
      {"Arialmt", "Arialmt"},    // case-sensitive
      {"\u00A0Calibri\u3000", "Calibri"},
  };
  for (const auto& [name, normal] : cases) EXPECT_EQ(normalize_font_name(name), normal) << name;
}

// The flags after name and family are bold, italic, serif and mono. The wanted family uses the
// style in its name first: "Arial,Bold" gives "arialbold" with the bold flag off. The class
// families follow the flags alone, so that case goes on with plain "arial" and "segoeui". When
// name and family differ, as with Garamond, the styled keys of both come before the plain ones.
TEST(FontNames, CandidateKeysClosestFirst) {
  struct Case {
    FontFacts facts;
    Keys keys;
  };
  const Case cases[] = {
      {{"ABCDEF+Arial-BoldMT", "Arial", true, false, false, false},
       {"arialbold", "arial", "segoeuibold", "segoeui", "arialunicodems"}},
      {{"TimesNewRomanPS-ItalicMT", "", false, true, true, false},
       {"timesnewromanitalic", "timesnewroman", "georgiaitalic", "georgia", "segoeui", "arialunicodems"}},
      {{"Helvetica-Oblique", "", false, false, false, false},
       {"helveticaitalic", "helvetica", "arial", "segoeui", "arialunicodems"}},
      {{"Times-Roman", "", false, false, false, false},  // "Roman" removed: the flag style rules
       {"times", "arial", "segoeui", "arialunicodems"}},
      {{"Arial,Bold", "", false, false, false, false},
       {"arialbold", "arial", "segoeui", "arialunicodems"}},
      {{"Calibri-Regular", "", true, false, false, false},
       {"calibribold", "calibri", "arialbold", "arial", "segoeuibold", "segoeui", "arialunicodems"}},
      {{"Foo", "", false, false, true, true},  // mono wins over serif
       {"foo", "consolas", "couriernew", "segoeui", "arialunicodems"}},
      {{"", "  ", false, true, false, false},
       {"arialitalic", "arial", "segoeuiitalic", "segoeui", "arialunicodems"}},
      {{"XYZABC+Garamond-BoldOblique", "Garamond Premier", true, true, true, false},
       {"garamondbolditalic", "garamondpremierbolditalic", "garamond", "garamondpremier",
        "timesnewromanbolditalic", "timesnewroman", "georgiabolditalic", "georgia", "segoeui",
        "arialunicodems"}},
  };
  for (const Case& c : cases) EXPECT_EQ(candidate_font_names(c.facts), c.keys) << c.facts.name;
}

// The result keeps the order of first appearance and is not sorted: "b" stays ahead of "a".
TEST(FontNames, KeepFirstNames) {
  EXPECT_EQ(keep_first_names({"b", "a", "b", "c", "a"}), (Keys{"b", "a", "c"}));
  EXPECT_EQ(keep_first_names({}), Keys{});
}

TEST(FontAliases, StandInsFollowTheKeyWithItsStyle) {
  EXPECT_EQ(keys_with_stand_ins("arialbold"),
            (Keys{"arialbold", "liberationsansbold", "liberationsansdemi", "arimobold", "arimodemi",
                  "nimbussansbold", "nimbussansdemi"}));
  // The longest family wins: Arial Narrow is not Arial in a style called "narrow".
  EXPECT_EQ(keys_with_stand_ins("arialnarrow")[1], "nimbussansnarrow");
  EXPECT_EQ(keys_with_stand_ins("arialunicodems")[1], "dejavusans");
  EXPECT_EQ(keys_with_stand_ins("bookantiqua"),
            (Keys{"bookantiqua", "p052", "p052regular", "p052roman", "p052book"}));
  EXPECT_EQ(keys_with_stand_ins("centurygothicitalic"),
            (Keys{"centurygothicitalic", "urwgothicitalic", "urwgothicoblique", "urwgothicbookoblique"}));
  EXPECT_EQ(keys_with_stand_ins("liberationsans"), Keys{"liberationsans"});
  EXPECT_EQ(keys_with_stand_ins(""), Keys{""});
  // Every stand-in of the table is a real family name, and no family is listed twice.
  std::set<std::string> families;
  for (const FontAlias& alias : font_aliases()) {
    // insert() reports false for a value already in the set. Families are compared as keys, so two
    // spellings with the same key count as a repeat.
    EXPECT_TRUE(families.insert(font_name_key(alias.family)).second) << alias.family;
    EXPECT_FALSE(alias.stand_ins.empty()) << alias.family;
  }
}

// Builds an index over files that really exist, because find_installed_fonts tests the file behind
// a key. GoogleTest makes a new fixture for every test, so entries_ starts empty each time.
class FindInstalledFonts : public ::testing::Test {
 protected:
  // The content is only a placeholder: names come from the entry, not from the file. A file
  // already there is left alone, so several names can share one.
  void add(const std::string& name, const std::string& file) {
    fs::path path = folder_.path() / file;
    if (!fs::exists(path)) std::ofstream(path) << "font";
    entries_.push_back({name, path.string()});
  }
  // The index is rebuilt from entries_ on each call, so a test can add or clear fonts between two
  // calls. The names come back in the order they would be tried.
  std::vector<std::string> families(const FontFacts& facts) {
    FontIndex index = build_font_index(entries_, {});
    std::vector<std::string> names;
    for (const InstalledFont& font : find_installed_fonts(index, facts)) names.push_back(font.family);
    return names;
  }
  TempFolder folder_;
  std::vector<FontEntry> entries_;
};

TEST_F(FindInstalledFonts, CandidateOrderWithStandInsInPlace) {
  add("Liberation Sans Bold", "LiberationSans-Bold.ttf");
  add("Liberation Sans", "LiberationSans-Regular.ttf");
  add("DejaVu Sans Bold", "DejaVuSans-Bold.ttf");
  add("DejaVu Sans", "DejaVuSans.ttf");
  add("Carlito Bold", "Carlito-Bold.ttf");
  // Arial Bold: its stand-in in bold, then plain, then Segoe UI's stand-in in bold and plain.
  EXPECT_EQ(families({"ABCDEF+Arial-BoldMT", "Arial", true, false, false, false}),
            (Keys{"Liberation Sans Bold", "Liberation Sans", "DejaVu Sans Bold", "DejaVu Sans"}));
  // The family itself, when installed, comes before its stand-ins.
  add("Arial Bold", "arialbd.ttf");
  EXPECT_EQ(families({"Arial-BoldMT", "", true, false, false, false})[0], "Arial Bold");
  EXPECT_EQ(families({"Calibri", "", true, false, false, false})[0], "Carlito Bold");
}

TEST_F(FindInstalledFonts, OneFileOnceAndOnlyFilesThatAreThere) {
  // One collection file answers to both "arialbold" and "arial", yet must be listed once, at the
  // place of the first.
  add("Arial & Arial Bold", "arial.ttc");
  add("Segoe UI", "segoeui.ttf");
  // Pushed directly because add() would create the file. The index knows "segoeuibold", but its
  // file is absent, so the search goes on to "segoeui".
  entries_.push_back({"Segoe UI Bold", (folder_.path() / "deleted.ttf").string()});
  EXPECT_EQ(families({"Arial", "Arial", true, false, false, false}),
            (Keys{"Arial & Arial Bold", "Segoe UI"}));
  // An unknown family still reaches the fallbacks: "arial" finds the collection and "segoeui" the
  // second file, which makes two.
  EXPECT_TRUE(families({"Nothing", "", false, false, false, false}).size() == 2);
  // The files are still on disk; without entries the index offers none of them.
  entries_.clear();
  EXPECT_TRUE(families({"Arial", "Arial", false, false, false, false}).empty());
}

}  // namespace
}  // namespace pdf_engine
