/*
 * Pins down which characters are stripped from typed text and the exact size at which text is
 * refused, both for any page and for a given one. The limits are tested in pairs, the largest text
 * that fits and the same with one more, so an error of one in either direction shows. Refusals are
 * compared as whole sentences, so a change of wording fails here too.
 */
#include "text/typed_text.hpp"

#include <gtest/gtest.h>

namespace pdf_engine {
namespace {

using namespace std::string_literals;

TEST(TypedText, ControlCharactersOtherThanTabAndLineFeedAreTakenOut) {
  // The s suffix in the first case keeps the zero byte and what follows it in the string. In the
  // second only the escape byte goes; the printable rest of the sequence stays.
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
  // Called without characters to keep, so every control but tab and line feed must go.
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
         // Makes 144,000 bytes but 72,000 characters; a count of bytes would refuse it.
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
    // Checked for every case, so a text that should fit also fails the test when it is refused.
    EXPECT_EQ(refusal.has_value(), c.refused) << c.what;
    if (refusal) {
      EXPECT_EQ(*refusal, sentence) << c.what;
    }
  }
}

TEST(TypedText, ThePageTheTextIsSetOnBoundsIt) {
  // The fractions show the rounding down: 841.89 is 8418 whole tenths, and 8418 / 24 is 350.75, so
  // 350 lines. The float nearest 595.3 lies just below it and counts as 5952 tenths, giving 2976
  // characters.
  struct Room {
    float side;
    std::size_t characters, lines;
  } rooms[] = {{792, 3960, 330}, {841.89f, 4209, 350}, {595.3f, 2976, 248}, {14400, 72000, 6000}, {0, 0, 0}};
  for (const Room& r : rooms) {
    const TextRoom room = text_room(r.side);
    EXPECT_EQ(room.characters_on_a_line, r.characters) << r.side;
    EXPECT_EQ(room.lines, r.lines) << r.side;
  }
  // The numbers are those of a 792-point side, the longer one of the Letter page used below.
  const std::string letter = "The text is longer than this page can hold: at most 3,960 characters on a line and 330 lines.";
  const std::string any = "The text is longer than any page can hold: at most 72,000 characters on a line and 6,000 lines.";
  // The same 3960 characters fit at 612 by 792 and at 792 by 612, since the longer side counts
  // either way. Sides of 20000 or 0 fall back to the limits and the sentence for any page.
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    float width, height;
    std::optional<std::string> refusal;
  } cases[] = {
      {"a full line on a Letter page", {std::string(3960, 'a')}, 612, 792, std::nullopt},
      {"one character more", {std::string(3961, 'a')}, 612, 792, letter},
      {"a full line along a landscape page's width", {std::string(3960, 'a')}, 792, 612, std::nullopt},
      {"every line a Letter page holds", std::vector<std::string>(330, "x"), 612, 792, std::nullopt},
      {"one line more", std::vector<std::string>(331, "x"), 612, 792, letter},
      {"a page larger than any PDF's", {std::string(72001, 'a')}, 20000, 20000, any},
      {"a page without a size: what any page holds", {std::string(72000, 'a')}, 0, 0, std::nullopt},
      {"a page without a size, one more", {std::string(72001, 'a')}, 0, 0, any},
  };
  // Compares the optionals whole, so both a missing refusal and a wrong sentence fail.
  for (const Case& c : cases) EXPECT_EQ(longer_than_page(c.lines, c.width, c.height), c.refusal) << c.what;
}

}  // namespace
}  // namespace pdf_engine
