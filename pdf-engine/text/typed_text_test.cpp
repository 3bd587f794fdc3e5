#include "text/typed_text.hpp"

#include <gtest/gtest.h>

namespace pdf_engine {
namespace {

using namespace std::string_literals;

TEST(TypedText, ControlCharactersOtherThanTabAndLineFeedAreTakenOut) {
  struct Case {
    std::string typed;
    std::string kept;
  } cases[] = {
      {"ab\0cd"s, "abcd"},
      {"bell\a and escape\x1b[0m", "bell and escape[0m"},
      {"return\r\nfeed", "return\nfeed"},
      {"tab\tstays", "tab\tstays"},
      {"delete\x7f", "delete"},
      {"next line \xC2\x85 and \xC2\x9F", "next line  and "},
      // Neighbours of the controls in UTF-8 stay: no-break space, e acute, euro, an emoji.
      {"\xC2\xA0\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\xC2\xA0\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"\x01\x02\x03", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(without_control_characters(c.typed), c.kept) << c.typed;
}

TEST(TypedText, ATextLongerThanAnyPageCanHoldIsRefused) {
  const std::string sentence =
      "The text is longer than any page can hold: at most 72,000 characters on a line and 6,000 lines.";
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    bool refused;
  } cases[] = {
      {"a full line", {std::string(kMostCharactersOnALine, 'a')}, false},
      {"one character more", {"short", std::string(kMostCharactersOnALine + 1, 'a')}, true},
      // Characters are counted, not bytes: each e acute is two bytes.
      {"a full line of two-byte characters", {[] {
         std::string line;
         for (std::size_t i = 0; i < kMostCharactersOnALine; ++i) line += "\xC3\xA9";
         return line;
       }()},
       false},
      {"every line a page holds", std::vector<std::string>(kMostLinesOnAPage, "x"), false},
      {"one line more", std::vector<std::string>(kMostLinesOnAPage + 1, "x"), true},
  };
  for (const Case& c : cases) {
    const auto refusal = longer_than_any_page(c.lines);
    EXPECT_EQ(refusal.has_value(), c.refused) << c.what;
    if (refusal) EXPECT_EQ(*refusal, sentence) << c.what;
  }
}

}  // namespace
}  // namespace pdf_engine
