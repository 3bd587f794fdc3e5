/*
 * Runs read_new_text on objects and arrays and checks the record or the refusal. Flags that are
 * left out must come out false in both forms. Wrong types, missing fields and wrong lengths are
 * refused, while the contents of texts and the size of numbers pass as sent.
 */
#include "records/new_text.hpp"

#include <gtest/gtest.h>

#include "records/test_support.hpp"

namespace app_core {
namespace {

using testing::expect_messages;
using testing::read_ok;

TEST(NewText, AllEightKeysOrDefaultedFlags) {
  EXPECT_EQ(read_ok(read_new_text, R"({"x":10,"y":20.5,"text":"Hi","size":12,"color":"#111111",
                                       "family":"Helvetica","bold":true,"italic":true})"),
            (NewText{10, 20.5f, "Hi", 12, "#111111", "Helvetica", true, true}));
  // Both flags are absent here; the other six keys have no default, so dropping one of them is an
  // error.
  EXPECT_EQ(read_ok(read_new_text, R"({"x":10,"y":20,"text":"Hi","size":12,"color":"#111111",
                                       "family":"Helvetica"})"),
            (NewText{10, 20, "Hi", 12, "#111111", "Helvetica", false, false}));
}

// Position stands in for the key, so italic cannot be given without bold: the last case sends
// false just to reach the eighth element.
TEST(NewText, ArrayOfSixSevenOrEight) {
  EXPECT_EQ(read_ok(read_new_text, R"([1,2,"t",12,"#000000","Times"])"),
            (NewText{1, 2, "t", 12, "#000000", "Times", false, false}));
  EXPECT_EQ(read_ok(read_new_text, R"([1,2,"t",12,"#000000","Times",true])"),
            (NewText{1, 2, "t", 12, "#000000", "Times", true, false}));
  EXPECT_EQ(read_ok(read_new_text, R"([1,2,"t",12,"#000000","Times",false,true])"),
            (NewText{1, 2, "t", 12, "#000000", "Times", false, true}));
}

TEST(NewText, Messages) {
  // A defaulted flag may be absent but not null, and true is not taken as a number. The object
  // lacking both text and size is reported for text, which comes earlier in the field table. Too
  // short an array is told the full count of 8, although six would do.
  expect_messages(read_new_text, {
      {R"([1,2,"t",12,"#000000"])", "invalid length 5, expected struct NewText with 8 elements"},
      {R"([1,2,"t",12,"#000000","Times",false,true,0])",
       "invalid length 9, expected fewer elements in array"},
      {R"({"x":1,"y":2,"text":"t","size":12,"color":"c","family":"f","bold":null})",
       "invalid type: null, expected a boolean"},
      {R"({"x":1,"y":2,"text":"t","size":true,"color":"c","family":"f"})",
       "invalid type: boolean `true`, expected f32"},
      {R"({"x":1,"y":2,"color":"c","family":"f"})", "missing field `text`"},
      {R"({"x":1,"y":2,"text":3,"size":1,"color":"c","family":"f"})",
       "invalid type: integer `3`, expected a string"},
      {"5", "invalid type: integer `5`, expected struct NewText"},
  });
}

TEST(NewText, TextsAndNumbersPassUnchecked) {
  const NewText text = read_ok(read_new_text, R"({"x":-5,"y":1e6,"text":"","size":-1,
                                                  "color":"red","family":" No Such "})");
  EXPECT_EQ(text.color, "red");
  EXPECT_EQ(text.text, "");
  EXPECT_EQ(text.family, " No Such ");
  EXPECT_EQ(text.size, -1.0f);
  // The raw string hands the parser a backslash and an n, which it decodes to one line feed.
  EXPECT_EQ(read_ok(read_new_text, R"([0,0,"one\ntwo",12,"#000000","Helvetica"])").text,
            "one\ntwo");
}

}  // namespace
}  // namespace app_core
