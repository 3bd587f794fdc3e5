/*
 * Checks the picked-text records from both sides: written blocks must read back equal, and
 * hand-written JSON must give the expected record or the exact failure message. sample_block
 * supplies a block full of awkward values for the round trip, while kBlockLine and kFont are short
 * valid pieces spliced into larger texts. Object and array forms are both exercised, along with
 * what may be left out of each.
 */
#include "records/picked_text.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "records/test_support.hpp"

namespace app_core {
namespace {

using testing::expect_messages;
using testing::failure_of;
using testing::json;
using testing::read_ok;

// The values are picked to strain the round trip: the largest 64-bit index, a line with no
// objects, a two-byte UTF-8 letter, quotes and a newline that need escaping, and floats as far
// apart as 1e-7 and 1e16.
Block sample_block() {
  Block block;
  block.page = 2;
  block.version = 7;
  block.lines = {
      BlockLine{{4, 5, 18446744073709551615ull}, "Total: 12,00", Rect{72.1f, 700.5f, 300.25f, 712.75f},
                702.3f, 12.0f},
      BlockLine{{}, "caf\xC3\xA9 \"quoted\"\n", Rect{0.1f, 1e-7f, 595.276f, 1e16f}, 0.1f, 9.5f},
  };
  block.rect = Rect{0.1f, 1e-7f, 595.276f, 1e16f};
  block.font = BlockFont{"ABCDEF+Helvetica-Bold", "Helvetica", true, false, false, false, "#1a2b3c"};
  block.align = Align::Right;
  block.drawn = Drawn{"#ffffff", "arialbold", 1.1f, true, "Liberation Sans Bold"};
  return block;
}

const char* kBlockLine = R"([[],"x",[0,0,1,1],0,12])";
const char* kFont = R"(["F","F",false,false,false,false,"#000000"])";

TEST(Block, WriteThenReadGivesTheSameBlock) {
  Block block = sample_block();
  EXPECT_EQ(read_ok(read_block, write_json(write_block(block))), block);
  // The second round covers what the sample leaves out: a drawn of none, and another alignment.
  block.drawn.reset();
  block.align = Align::Center;
  EXPECT_EQ(read_ok(read_block, write_json(write_block(block))), block);
}

TEST(Block, WrittenKeysComeInByteOrderWithNullForNone) {
  Block block;
  block.lines = {BlockLine{{3}, "a", Rect{0, 0, 1, 1}, 0.1f, 12}};
  block.font.color = "#000000";
  // 0.1f appears as 0.10000000149011612 because the float is widened to double before printing;
  // narrowing that number gives the same float again.
  EXPECT_EQ(write_json(write_block(block)),
            R"({"align":"LEFT","drawn":null,"font":{"bold":false,"color":"#000000","family":"",)"
            R"("italic":false,"mono":false,"name":"","serif":false},"lines":[{"baseline":)"
            R"(0.10000000149011612,"objects":[3],"rect":{"bottom":0.0,"left":0.0,"right":1.0,)"
            R"("top":1.0},"size":12.0,"text":"a"}],"page":0,"rect":{"bottom":0.0,"left":0.0,)"
            R"("right":0.0,"top":0.0},"version":0})");
  EXPECT_EQ(write_json(write_drawn(Drawn{"#fefefe", "arial", 1.0f, false, "Liberation Sans"})),
            R"({"face":"arial","fromPage":false,"paper":"#fefefe","setIn":"Liberation Sans","stretch":1.0})");
}

TEST(Block, NonFiniteNumbersAreWrittenAsNullAndCannotComeBack) {
  Block block;
  block.lines = {BlockLine{{}, "a", Rect{}, std::numeric_limits<float>::infinity(), 12}};
  const std::string text = write_json(write_block(block));
  EXPECT_NE(text.find(R"("baseline":null)"), std::string::npos) << text;
  // null is no number to the f32 reader and baseline is a required field, so the whole block
  // fails.
  EXPECT_EQ(failure_of(read_block, text), "invalid type: null, expected f32");
}

TEST(Block, ArrayForms) {
  // Holds the first six fields and no closing bracket, so that each case below can end the array
  // its own way.
  const std::string six = std::string("[0,1,[") + kBlockLine + "],[0,0,1,1]," + kFont + ",\"LEFT\"";
  const Block without = read_ok(read_block, six + "]");
  EXPECT_FALSE(without.drawn);
  EXPECT_EQ(without.version, 1u);
  EXPECT_EQ(without.lines.size(), 1u);
  EXPECT_FALSE(read_ok(read_block, six + ",null]").drawn);
  // A drawn of three elements keeps the defaults for the other two: from_page false and set_in
  // empty.
  EXPECT_EQ(read_ok(read_block, six + R"(,["#fff","arial",1]])").drawn,
            (Drawn{"#fff", "arial", 1.0f, false, {}}));
  EXPECT_EQ(read_ok(read_block, six + R"(,["#fff","arial",1,true,"Liberation Sans"]])").drawn,
            (Drawn{"#fff", "arial", 1.0f, true, "Liberation Sans"}));
  // The length is the position of the first missing field, here align at 5. The expected count is
  // the full 7, although six elements are enough.
  EXPECT_EQ(failure_of(read_block, "[0,1,[],[0,0,1,1]," + std::string(kFont) + "]"),
            "invalid length 5, expected struct Block with 7 elements");
  EXPECT_EQ(failure_of(read_block, six + ",null,8]"),
            "invalid length 8, expected fewer elements in array");
}

TEST(Block, Messages) {
  // Members are read in byte order of their keys and missing fields are looked for afterwards. So
  // "lines":"x" is reported before the absent version, and {"drawn":false} before the absent page.
  expect_messages(read_block, {
      {"{}", "missing field `page`"},
      {R"({"page":0,"version":0,"lines":[{"objects":[],"text":"x","baseline":0,"size":1}],
           "rect":[0,0,0,0],"font":["F","F",false,false,false,false,"#000000"],"align":"LEFT"})",
       "missing field `rect`"},
      {R"({"page":0,"lines":"x"})", "invalid type: string \"x\", expected a sequence"},
      {R"({"page":0,"lines":[[[-1],"x",[0,0,1,1],0,12]]})",
       "invalid value: integer `-1`, expected usize"},
      {R"({"page":0,"lines":[[{},"x",[0,0,1,1],0,12]]})", "invalid type: map, expected a sequence"},
      {R"({"drawn":false})", "invalid type: boolean `false`, expected struct Drawn"},
      {R"({"align":"left"})", "unknown variant `left`, expected one of `LEFT`, `RIGHT`, `CENTER`"},
      {"[]", "invalid length 0, expected struct Block with 7 elements"},
      {"null", "invalid type: null, expected struct Block"},
  });
  expect_messages(read_block_line, {
      {R"([[],"x",[0,0,1,1],0])", "invalid length 4, expected struct BlockLine with 5 elements"},
      {R"([[],"x",[0,0,1,1],0,1,2])", "invalid length 6, expected fewer elements in array"},
      {R"({"objects":[],"text":"x","rect":[0,0,1,1],"baseline":0})", "missing field `size`"},
      {"1", "invalid type: integer `1`, expected struct BlockLine"},
  });
  expect_messages(read_block_font, {
      {R"(["F","F",false,false,false,false])",
       "invalid length 6, expected struct BlockFont with 7 elements"},
      {R"({"name":"F","family":"F","bold":false,"italic":false,"serif":false,"color":"#000000"})",
       "missing field `mono`"},
      {R"({"bold":null})", "invalid type: null, expected a boolean"},
  });
  // Two elements stop at the required stretch, while a fifth element that is present must be a
  // string even though setIn may be left out.
  expect_messages(read_drawn, {
      {R"(["#fff","arial"])", "invalid length 2, expected struct Drawn with 5 elements"},
      {R"(["#fff","arial",1,false,0])", "invalid type: integer `0`, expected a string"},
      {R"(["#fff","arial",1,false,"Arimo",0])", "invalid length 6, expected fewer elements in array"},
      {R"({"paper":"#fff","face":"arial","stretch":1,"fromPage":null})",
       "invalid type: null, expected a boolean"},
      {R"({"paper":"#fff","stretch":1})", "missing field `face`"},
  });
}

// The block has its own rect; the missing one belongs to the line. The inner message is passed up
// unchanged, so it reads just as if the block's rect were absent.
TEST(Block, NestedFailureCarriesNoPlace) {
  const std::string block = std::string(R"({"page":0,"version":0,"lines":[{"objects":[],"text":"x",)") +
                            R"("baseline":0,"size":1}],"rect":[0,0,0,0],"font":)" + kFont +
                            R"(,"align":"LEFT"})";
  EXPECT_EQ(failure_of(read_block, block), "missing field `rect`");
}

TEST(Drawn, FromPageDefaultsOnlyWhenAbsent) {
  EXPECT_FALSE(read_ok(read_drawn, R"(["#fff","arial",1])").from_page);
  EXPECT_TRUE(read_ok(read_drawn, R"(["#fff","arial",1,true])").from_page);
  EXPECT_FALSE(read_ok(read_drawn, R"({"paper":"#fff","face":"arial","stretch":1})").from_page);
  // Keys are matched exactly, so "frompage" counts as an unknown key and the default stays.
  EXPECT_FALSE(
      read_ok(read_drawn, R"({"paper":"#fff","face":"arial","stretch":1,"frompage":true})").from_page);
  // Empty strings are accepted, and the integer 3 is a valid float.
  EXPECT_EQ(read_ok(read_drawn, R"({"paper":"","face":"","stretch":3})").stretch, 3.0f);
}

TEST(Block, ExtraKeysAreIgnoredAndDrawnNullIsNone) {
  // The align is given here as an object keyed by the variant's name, a form that is accepted
  // besides the plain string.
  const std::string text = std::string(R"({"why":"copied","page":1,"version":2,"lines":[],)") +
                           R"("rect":[0,0,0,0],"font":)" + kFont + R"(,"align":{"LEFT":null},"drawn":null})";
  const Block block = read_ok(read_block, text);
  EXPECT_EQ(block.page, 1u);
  EXPECT_TRUE(block.lines.empty());
  EXPECT_FALSE(block.drawn);
  EXPECT_NE(write_json(write_block(block)).find(R"("drawn":null)"), std::string::npos);
}

}  // namespace
}  // namespace app_core
