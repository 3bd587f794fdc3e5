/*
 * Table tests for the two colour readers, run over much the same kinds of text, so that the cases
 * show where they part: "#f00" is black to parse_hex_color, while the three-digit "#f80" is a
 * colour to read_chosen_color.
 */
#include "editor/hex_color.hpp"

#include <gtest/gtest.h>

namespace pdf_engine {
namespace {

// The accented cases have six bytes after '#', so they pass the length test and fail on the
// digits. Their literals are split because a \x escape would otherwise take in the zeros that
// follow.
TEST(ParseHexColor, ColourTexts) {
  struct Case {
    const char* text;
    std::array<uint8_t, 4> rgba;
  } cases[] = {
      {"#FF0000", {255, 0, 0, 255}},     {"ff0000", {255, 0, 0, 255}},
      {"##ff0000", {255, 0, 0, 255}},    {"#ffe066", {255, 224, 102, 255}},
      {"#FFFFFF", {255, 255, 255, 255}}, {"#+f+f+f", {15, 15, 15, 255}},
      {"#f00", {0, 0, 0, 255}},          {"#ff00000", {0, 0, 0, 255}},
      {"#gg0000", {0, 0, 0, 255}},       {"", {0, 0, 0, 255}},
      {"#-f0000", {0, 0, 0, 255}},       {"#++0000", {0, 0, 0, 255}},
      {"#\xc3\xa9" "0000", {0, 0, 0, 255}},  // a two-byte character
      {"#f\xc3\xa9" "000", {0, 0, 0, 255}},  // a pair that splits it
      {"# ff000", {0, 0, 0, 255}},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_hex_color(c.text), c.rgba) << c.text;
}

// "#000" must give black and not nullopt, which keeps a chosen black apart from unreadable text.
// "#+f+" has three characters left, but '+' counts only in the six-character form.
TEST(ReadChosenColor, WhatParseHexColorReadsAndTheShortFormElseNothing) {
  using Rgba = std::array<uint8_t, 4>;
  struct Case {
    const char* text;
    std::optional<Rgba> rgba;
  } cases[] = {
      {"#1a2b3c", Rgba{26, 43, 60, 255}}, {"ff0000", Rgba{255, 0, 0, 255}}, {"##FF0000", Rgba{255, 0, 0, 255}},
      {"#f80", Rgba{255, 136, 0, 255}},   {"F80", Rgba{255, 136, 0, 255}},  {"#000", Rgba{0, 0, 0, 255}},
      {"#zz", std::nullopt},             {"#f8", std::nullopt},            {"#f800", std::nullopt},
      {"red", std::nullopt},             {"", std::nullopt},               {"#", std::nullopt},
      {"#gg0000", std::nullopt},         {"#+f+", std::nullopt},           {"#ff00000", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(read_chosen_color(c.text), c.rgba) << c.text;
}

}  // namespace
}  // namespace pdf_engine
