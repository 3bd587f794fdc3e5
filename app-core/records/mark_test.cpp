/*
 * Feeds JSON text to read_mark and checks either the resulting mark or the message of the refusal.
 * Accepted inputs use the object form, tagged by kind, or the array form, whose first element is
 * the tag. The messages also pin which of several errors is reported first.
 */
#include "records/mark.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "records/test_support.hpp"

namespace app_core {
namespace {

using testing::expect_messages;
using testing::read_ok;

TEST(Mark, VariantsInObjectAndArrayForms) {
  EXPECT_EQ(read_ok(read_mark, R"({"kind":"highlight","color":"#ffe14d"})"),
            Mark(HighlightMark{"#ffe14d"}));
  EXPECT_EQ(read_ok(read_mark, R"(["highlight","#ffe14d"])"), Mark(HighlightMark{"#ffe14d"}));
  // The object form ignores a key the cover does not have, here width; the array form refuses a
  // surplus element, as the messages below show.
  EXPECT_EQ(read_ok(read_mark, R"({"kind":"cover","color":"#ffffff","width":3})"),
            Mark(CoverMark{"#ffffff"}));
  EXPECT_EQ(read_ok(read_mark, R"({"kind":"outline","color":"#d63a22","width":1.5})"),
            Mark(OutlineMark{"#d63a22", 1.5f}));
  // An empty colour and a zero width pass, since neither content nor range is checked.
  EXPECT_EQ(read_ok(read_mark, R"(["outline","",0])"), Mark(OutlineMark{"", 0}));
  // 1e39 is beyond the largest float, about 3.4e38, and becomes infinity instead of an error.
  EXPECT_EQ(read_ok(read_mark, R"({"kind":"outline","color":"#000000","width":1e39})"),
            Mark(OutlineMark{"#000000", std::numeric_limits<float>::infinity()}));
}

TEST(Mark, Messages) {
  // Lengths count the elements after the tag, so a tag and a colour make length 1. An unknown tag
  // is reported ahead of a wrong colour; with a known tag, the colour's type is checked even when
  // it stands before kind.
  expect_messages(read_mark, {
      {R"({"kind":"outline","color":"#d63a22"})", "missing field `width`"},
      {R"({"kind":"outline"})", "missing field `color`"},
      {R"(["outline","#d63a22"])",
       "invalid length 1, expected struct variant Mark::Outline with 2 elements"},
      {R"(["cover","#ffffff",1])", "invalid length 2, expected 1 element in sequence"},
      {R"(["highlight","#ffffff",1])", "invalid length 2, expected 1 element in sequence"},
      {R"(["highlight"])",
       "invalid length 0, expected struct variant Mark::Highlight with 1 element"},
      {R"({"kind":"Highlight","color":"#000000"})",
       "unknown variant `Highlight`, expected one of `highlight`, `cover`, `outline`"},
      {R"({"kind":"nope","color":5})",
       "unknown variant `nope`, expected one of `highlight`, `cover`, `outline`"},
      {R"({"color":5,"kind":"cover"})", "invalid type: integer `5`, expected a string"},
      {R"({"kind":0})", "invalid type: integer `0`, expected variant identifier"},
      {R"({"kind":2})", "invalid type: integer `2`, expected variant identifier"},
      {R"({"color":"#000000"})", "missing field `kind`"},
      {"[]", "missing field `kind`"},
      {R"("highlight")", "invalid type: string \"highlight\", expected internally tagged enum Mark"},
      {R"({"kind":"outline","color":"#000000","width":null})", "invalid type: null, expected f32"},
  });
}

}  // namespace
}  // namespace app_core
