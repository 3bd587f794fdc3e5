/*
 * Feeds JSON text to the parse_* functions and compares the record that comes back, or the exact
 * failure sentence. read_ok covers input that must be read, expect_messages runs pairs of input
 * and sentence, and failure_of turns the outcome into a plain string. Records arrive as objects,
 * matched by key, or as arrays, matched by position, both at the top level and nested. The last
 * test starts from a record instead: it writes a block to JSON text and parses that. The tests
 * share no state, so they can run in any order.
 */
#include "records/command_args.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "records/test_support.hpp"

namespace app_core {
namespace {

using testing::expect_messages;
using testing::failure_of;
using testing::read_ok;

// Array elements follow the order of the record's fields, so `["pdf_1",0,800]` fills id, page and
// width. Changing that order changes what a caller of the array form must send.
TEST(CommandArgs, RenderByKeyOrByPosition) {
  const RenderArgs expected{"pdf_1", 0, 800};
  EXPECT_EQ(read_ok(parse_render_args, R"({"id":"pdf_1","page":0,"width":800})"), expected);
  EXPECT_EQ(read_ok(parse_render_args, R"({"width":800,"page":0,"id":"pdf_1"})"), expected);
  EXPECT_EQ(read_ok(parse_render_args, R"(["pdf_1",0,800])"), expected);
  // An empty id, the largest u32 (4294967295) and a negative width are all read, because no rule
  // here looks at whether the values make sense.
  EXPECT_EQ(read_ok(parse_render_args, R"({"id":"","page":4294967295,"width":-5})"),
            (RenderArgs{"", 4294967295u, -5}));
}

TEST(CommandArgs, EveryFailureIsABadRequestSentence) {
  // With id and width both absent, the sentence names id, the earlier field. 800.0 is refused
  // although it is whole: a number written with a fraction counts as floating point and is not
  // turned into an integer. -1 is an integer but does not fit u32.
  expect_messages(parse_render_args, {
      {R"({"id":"pdf_1","page":0})", "Bad request: missing field `width`"},
      {R"({"page":0})", "Bad request: missing field `id`"},
      {R"({"id":"pdf_1","page":0,"width":800.0})",
       "Bad request: invalid type: floating point `800.0`, expected i32"},
      {R"({"id":"pdf_1","page":-1,"width":800})",
       "Bad request: invalid value: integer `-1`, expected u32"},
      {"null", "Bad request: invalid type: null, expected struct A"},
      {"[]", "Bad request: invalid length 0, expected struct A with 3 elements"},
  });
  // Keys are case-sensitive, so `Id` does not fill `id` and the field counts as missing. Surplus
  // array elements are an error, and the length reported is that of the whole array, here 2.
  expect_messages(parse_id_args, {
      {"[]", "Bad request: invalid length 0, expected struct Id with 1 element"},
      {R"(["pdf_1",2])", "Bad request: invalid length 2, expected fewer elements in array"},
      {"null", "Bad request: invalid type: null, expected struct Id"},
      {R"({"Id":"pdf_1"})", "Bad request: missing field `id`"},
  });
  // The password may be left out or null, but a value of another kind is an error and is not
  // treated as absent.
  expect_messages(parse_open_args, {
      {R"({"path":"/a.pdf","password":5})", "Bad request: invalid type: integer `5`, expected a string"},
      // The system would cut the path at the NUL and open /good.pdf instead.
      {R"({"path":"/good.pdf\u0000.txt"})",
       "Bad request: invalid value: string \"/good.pdf\\u{0}.txt\", expected a path without NUL characters"},
  });
  // A NUL in last place is refused as well, although cutting the path there would leave the
  // visible name intact.
  expect_messages(parse_save_args, {
      {R"({"id":"pdf_1","path":"/keep.pdf\u0000"})",
       "Bad request: invalid value: string \"/keep.pdf\\u{0}\", expected a path without NUL characters"},
  });
  // The check runs on the elements of the list: "/a.png" passes and the second path is the one
  // quoted.
  expect_messages(parse_from_pictures_args, {
      {R"([["/a.png","/b.png\u0000"]])",
       "Bad request: invalid value: string \"/b.png\\u{0}\", expected a path without NUL characters"},
  });
  // The 4 in the second sentence counts the optional path and png too, although an array of two
  // elements, id and placement, is enough to be read.
  expect_messages(parse_add_picture_args, {
      {R"(["pdf_1",[0,[0,0,10,10]],null,null,5])",
       "Bad request: invalid length 5, expected fewer elements in array"},
      {R"(["pdf_1"])", "Bad request: invalid length 1, expected struct A with 4 elements"},
  });
  // The outer array stands for the record, so its first element must be the whole list of paths.
  // "a.png" is therefore reported for its kind, before the surplus second element matters.
  expect_messages(parse_from_pictures_args, {
      {R"(["a.png","b.png"])", "Bad request: invalid type: string \"a.png\", expected a sequence"},
      {"[]", "Bad request: invalid length 0, expected struct A with 1 element"},
  });
  // The sentence names dir, although dpi is text here and comes earlier in both the input and the
  // record. Do not rely on field order to predict which odd value is reported.
  expect_messages(parse_export_pictures_args, {
      {R"({"id":"pdf_1","format":"png","dpi":"150","path":"/o/a.png","dir":5})",
       "Bad request: invalid type: integer `5`, expected a string"},
  });
  expect_messages(parse_preview_args, {
      {R"({"path":"/p.png","max":1200.5})",
       "Bad request: invalid type: floating point `1200.5`, expected u32"},
  });
  // A nested failure gets the same prefix and nothing that says which field it came from.
  expect_messages(parse_pick_args, {
      {R"({"id":"pdf_1","page":0,"area":{"kind":"circle"}})",
       "Bad request: unknown variant `circle`, expected `rect` or `point`"},
  });
  // The block has its own rect; the missing one belongs to the line inside `lines`. In the second
  // case the empty block lacks all its fields, and page is named because it comes first.
  expect_messages(parse_replace_args, {
      {R"({"id":"pdf_1","block":{"page":0,"version":0,"lines":[{"objects":[],"text":"x",
           "baseline":0,"size":1}],"rect":[0,0,0,0],
           "font":["F","F",false,false,false,false,"#000000"],"align":"LEFT"},
           "texts":["y"],"align":"LEFT"})",
       "Bad request: missing field `rect`"},
      {R"({"id":"pdf_1","block":{},"texts":[],"align":"LEFT"})",
       "Bad request: missing field `page`"},
  });
  // The tag is not counted: after "cover" two elements remain where that mark takes one, hence
  // length 2.
  expect_messages(parse_add_mark_args, {
      {R"({"id":"pdf_1","at":[0,[0,0,1,1]],"mark":["cover","#fff",1]})",
       "Bad request: invalid length 2, expected 1 element in sequence"},
  });
  // The 5 sits where the path belongs. The wording for this field is "path string", not the "a
  // string" used for the password above.
  expect_messages(parse_pages_args, {
      {R"(["pdf_1",["insertPdf",0,5,null]])",
       "Bad request: invalid type: integer `5`, expected path string"},
  });
  // Five elements stop short of the font. Six would be enough, since the two trailing flags
  // default to false, but the sentence still gives the full count of 8.
  expect_messages(parse_add_text_args, {
      {R"(["pdf_1",0,[0,0,"t",12,"#000000"]])",
       "Bad request: invalid length 5, expected struct NewText with 8 elements"},
  });
  expect_messages(parse_save_args, {
      {"true", "Bad request: invalid type: boolean `true`, expected struct A"},
  });
  // Unlike a save, a text export has no default target, so a missing path is a failure.
  expect_messages(parse_export_text_args, {
      {R"({"id":"pdf_1"})", "Bad request: missing field `path`"},
  });
}

// The limits apply to coordinates and sizes alike and include both ends: 1000000 and -1000000 are
// read, 1000001 is not. A number such as 1e39 would otherwise become infinity when narrowed to
// float.
TEST(CommandArgs, PositionsAndSizesBeyondWhatAPageCanHoldAreRefused) {
  const char* const expected = ", expected a position or size from -1000000 to 1000000 points";
  struct Case {
    // The parsers return different record types, so each is wrapped in a lambda without captures,
    // which converts to this one function pointer type and lets a single table hold them all.
    std::string (*read)(std::string_view);
    const char* json;
    const char* found;  // none when the request is read
  } cases[] = {
      {[](std::string_view t) { return testing::failure_of(parse_add_text_args, t); },
       R"(["pdf_1",0,[1e30,700,"t",12,"#000000","Helvetica"]])", "floating point `1e+30`"},
      {[](std::string_view t) { return testing::failure_of(parse_add_text_args, t); },
       R"(["pdf_1",0,[10,-3.4e38,"t",12,"#000000","Helvetica"]])", "floating point `-3.4e+38`"},
      {[](std::string_view t) { return testing::failure_of(parse_add_text_args, t); },
       R"(["pdf_1",0,[10,700,"t",1e39,"#000000","Helvetica"]])", "floating point `1e+39`"},
      {[](std::string_view t) { return testing::failure_of(parse_add_mark_args, t); },
       R"(["pdf_1",[0,[0,0,1000001,10]],["cover","#ffffff"]])", "integer `1000001`"},
      {[](std::string_view t) { return testing::failure_of(parse_add_mark_args, t); },
       R"(["pdf_1",[0,[0,0,10,10]],["outline","#000000",5e9]])", "floating point `5000000000.0`"},
      {[](std::string_view t) { return testing::failure_of(parse_add_picture_args, t); },
       R"(["pdf_1",[0,[-2e6,0,10,10]]])", "floating point `-2000000.0`"},
      {[](std::string_view t) { return testing::failure_of(parse_pick_args, t); },
       R"(["pdf_1",0,["point",10,1e20]])", "floating point `1e+20`"},
      {[](std::string_view t) { return testing::failure_of(parse_replace_args, t); },
       R"(["pdf_1",[0,0,[[[0],"x",[0,0,1,1],1e25,10]],[0,0,1,1],["F","F",false,false,false,false,"#000000"],"LEFT"],["y"],"LEFT"])",
       "floating point `1e+25`"},
      // Off the page but within reach: text may be placed there.
      {[](std::string_view t) { return testing::failure_of(parse_add_text_args, t); },
       R"(["pdf_1",0,[-5000,1000000,"t",-1000000,"#000000","Helvetica"]])", nullptr},
      // Numbers that are no position or size keep their own rules.
      {[](std::string_view t) { return testing::failure_of(parse_export_pictures_args, t); },
       R"(["pdf_1","png",1e30,"/o/a.png","/o"])", nullptr},
  };
  for (const Case& c : cases) {
    const std::string message = c.read(c.json);
    // failure_of yields "<read>" when parsing succeeds, so these cases prove acceptance without
    // comparing the record itself.
    if (c.found == nullptr) {
      EXPECT_EQ(message, "<read>") << c.json;
    } else {
      EXPECT_EQ(message, std::string("Bad request: invalid value: ") + c.found + expected) << c.json;
    }
  }
  // The records' own readers still take any number.
  EXPECT_TRUE(std::isinf(testing::read_ok(read_rect, "[0,0,1e39,1]").right));
}

// Absent, null and a shortened array must give the same empty optional, so later code has one case
// to handle.
TEST(CommandArgs, DefaultedFieldsAreNoneWhenAbsentOrNull) {
  const SaveArgs unnamed{"pdf_1", std::nullopt};
  EXPECT_EQ(read_ok(parse_save_args, R"(["pdf_1"])"), unnamed);
  EXPECT_EQ(read_ok(parse_save_args, R"({"id":"pdf_1","path":null})"), unnamed);
  EXPECT_EQ(read_ok(parse_save_args, R"({"id":"pdf_1"})"), unnamed);
  EXPECT_EQ(read_ok(parse_save_args, R"(["pdf_1","/x.pdf"])"), (SaveArgs{"pdf_1", "/x.pdf"}));

  // The unknown key `id` is ignored here; it neither fails nor ends up in the record.
  EXPECT_EQ(read_ok(parse_open_args, R"({"path":"/a.pdf","password":null,"id":"stray"})"),
            (OpenArgs{"/a.pdf", std::nullopt}));
  EXPECT_EQ(read_ok(parse_open_args, R"(["/a.pdf","pw"])"), (OpenArgs{"/a.pdf", "pw"}));

  const AddPictureArgs bare = read_ok(parse_add_picture_args, R"(["pdf_1",[0,[0,0,10,10]]])");
  EXPECT_EQ(bare, (AddPictureArgs{"pdf_1", Placement{0, Rect{0, 0, 10, 10}}, {}, {}}));
  // Giving png by name leaves path empty, which the array form can only do with a null in between.
  // The text is kept as sent, with its `data:` prefix and without decoding.
  EXPECT_EQ(read_ok(parse_add_picture_args,
                    R"({"id":"pdf_1","at":{"page":1,"rect":[0,0,1,1]},"png":"data:image/png;base64,AA=="})")
                .png,
            "data:image/png;base64,AA==");

  EXPECT_EQ(read_ok(parse_preview_args, R"({"path":"/p.png","max":null})").max, std::nullopt);
  EXPECT_EQ(read_ok(parse_preview_args, R"({"path":"/p.png"})").max, std::nullopt);
  EXPECT_EQ(read_ok(parse_preview_args, R"(["/p.png",1200])").max, 1200u);
}

TEST(CommandArgs, ListsAndNestedRecords) {
  EXPECT_EQ(read_ok(parse_from_pictures_args, R"([["a.png","b.png"]])").paths,
            (std::vector<std::string>{"a.png", "b.png"}));
  // An empty list is a value, not a missing field, so it is read.
  EXPECT_TRUE(read_ok(parse_from_pictures_args, R"({"paths":[]})").paths.empty());

  EXPECT_EQ(read_ok(parse_export_pictures_args, R"(["pdf_1","jpg",150,"/o/a.jpg","/o"])"),
            (ExportPicturesArgs{"pdf_1", "jpg", 150, "/o/a.jpg", "/o"}));
  EXPECT_EQ(read_ok(parse_export_text_args, R"(["pdf_1","/o/a.txt"])"),
            (ExportTextArgs{"pdf_1", "/o/a.txt"}));
  // Each level chooses its own form: an array may sit inside an object, as here, or an object
  // inside an array, as in the pages case below.
  EXPECT_EQ(read_ok(parse_pick_args, R"({"id":"pdf_1","page":3,"area":["point",10,20]})"),
            (PickArgs{"pdf_1", 3, PointArea{10, 20}}));
  EXPECT_EQ(read_ok(parse_add_mark_args,
                    R"({"id":"pdf_1","at":{"page":0,"rect":[1,2,3,4]},"mark":{"kind":"highlight","color":"#ffe14d"}})"),
            (AddMarkArgs{"pdf_1", Placement{0, Rect{1, 2, 3, 4}}, HighlightMark{"#ffe14d"}}));
  EXPECT_EQ(read_ok(parse_pages_args, R"(["pdf_1",{"kind":"move","page":2,"to":0}])"),
            (PagesArgs{"pdf_1", MovePage{2, 0}}));
  EXPECT_EQ(read_ok(parse_add_text_args, R"(["pdf_1",1,[5,6,"t",12,"#000000","Times"]])"),
            (AddTextArgs{"pdf_1", 1, NewText{5, 6, "t", 12, "#000000", "Times", false, false}}));

  // The block carries its own alignment beside the one requested. Using RIGHT for one and CENTER
  // for the other shows that the two are not mixed up. The block also has no lines and leaves out
  // its last field, and is still read.
  const ReplaceArgs replace = read_ok(parse_replace_args, R"({"id":"pdf_1","texts":[],
      "block":[0,0,[],[0,0,0,0],["F","F",false,false,false,false,"#000000"],"RIGHT"],
      "align":"CENTER"})");
  EXPECT_TRUE(replace.texts.empty());
  EXPECT_EQ(replace.align, Align::Center);
  EXPECT_EQ(replace.block.align, Align::Right);
}

// A picked block is sent back with the replacement, so writing and reading must agree on all its
// fields, including version and the optional drawn part.
TEST(CommandArgs, APickedBlockTravelsBackUnchanged) {
  Block block;
  block.page = 4;
  block.version = 9;
  // Values such as 700.1f have no exact decimal form. They compare equal afterwards only if the
  // text keeps enough digits to restore the same float.
  block.lines = {BlockLine{{12, 13}, "Invoice 2024", Rect{70.5f, 700.1f, 200.3f, 712.9f}, 702.2f, 11.5f}};
  block.rect = block.lines[0].rect;
  block.font = BlockFont{"XYZABC+Arial,Bold", "Arial", true, false, false, false, "#333333"};
  block.drawn = Drawn{"#f8f8f0", "arialbold", 0.95f, false, {}};
  JsonValue::Object args;
  args.emplace("id", JsonValue("pdf_2"));
  args.emplace("block", write_block(block));
  args.emplace("texts", JsonValue(JsonValue::Array{JsonValue("Invoice 2025")}));
  args.emplace("align", write_align(Align::Left));
  // Going through text, rather than handing the value tree to the parser, also puts write_json and
  // the JSON parser under test.
  const ReplaceArgs read = read_ok(parse_replace_args, write_json(JsonValue(std::move(args))));
  EXPECT_EQ(read.block, block);
  EXPECT_EQ(read.texts, std::vector<std::string>{"Invoice 2025"});
}

}  // namespace
}  // namespace app_core
