/*
 * Checks the JSON that command results turn into, from the record writers through the converters
 * to the written text. Some tests compare the full text, which fixes key order and number format
 * together; others look up single members. The last test covers the reply type itself, including
 * the kinds that carry bytes or an error.
 */
#include "records/reply.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "records/replies.hpp"
#include "records/test_support.hpp"

namespace app_core {
namespace {

using testing::json;

// The sample used across these tests. It leaves saved_to and note empty, and its third page has an
// infinite width and the largest u32 version to exercise the edges of number writing.
DocSummary three_page_doc() {
  DocSummary doc;
  doc.id = "pdf_3";
  doc.name = "a.pdf";
  doc.path = "/home/u/a.pdf";
  doc.pages = {PageInfo{612, 792, 0}, PageInfo{595.276f, 841.89f, 2},
               PageInfo{std::numeric_limits<float>::infinity(), 1, 4294967295u}};
  doc.edits = 2;
  doc.can_undo = true;
  doc.dirty = true;
  return doc;
}

// EXPECT_TRUE does not stop the test, so a reply of another kind is recorded as a failure and its
// unused JSON member is still written.
std::string text_of(const Reply& reply) {
  EXPECT_TRUE(reply.is_json());
  return write_json(reply.json_value());
}

TEST(Replies, DocSummaryKeysAndValues) {
  // Floats are widened to double before being written, so 595.276f shows as 595.2760009765625, and
  // whole ones keep their ".0". The infinite width has no JSON form and becomes null. An empty
  // saved_to appears as null, while the empty note has no key at all.
  EXPECT_EQ(text_of(reply_doc(three_page_doc())),
            R"({"canUndo":true,"dirty":true,"edits":2,"fresh":false,"id":"pdf_3","locked":false,)"
            R"("name":"a.pdf","pages":[{"height":792.0,"version":0,"width":612.0},)"
            R"({"height":841.8900146484375,"version":2,"width":595.2760009765625},)"
            R"({"height":1.0,"version":4294967295,"width":null}],"path":"/home/u/a.pdf",)"
            R"("savedTo":null})");
  DocSummary saved = three_page_doc();
  saved.saved_to = "/home/u/a (edited).pdf";
  saved.locked = true;
  saved.fresh = true;
  const JsonValue value = write_doc_summary(saved);
  EXPECT_EQ(*value.find("savedTo"), JsonValue("/home/u/a (edited).pdf"));
  EXPECT_EQ(*value.find("locked"), JsonValue(true));
  EXPECT_EQ(*value.find("fresh"), JsonValue(true));
}

TEST(Replies, KeyOrderOfEveryRecord) {
  // Walks the object in its stored order, so comparing the result checks both which keys exist and
  // how they are sorted.
  const auto keys = [](const JsonValue& value) {
    std::vector<std::string> out;
    for (const auto& [key, member] : value.as_object()) out.push_back(key);
    return out;
  };
  using Keys = std::vector<std::string>;
  EXPECT_EQ(keys(write_doc_summary(three_page_doc())),
            (Keys{"canUndo", "dirty", "edits", "fresh", "id", "locked", "name", "pages", "path",
                  "savedTo"}));
  EXPECT_EQ(keys(write_page_info(PageInfo{})), (Keys{"height", "version", "width"}));
  // Default records have nothing in their optional fields, yet both keys must still be there.
  EXPECT_EQ(keys(write_edit_reply(EditReply{})), (Keys{"doc", "note"}));
  EXPECT_EQ(keys(write_pick_result(PickResult{})), (Keys{"block", "why"}));
  // One line and a Drawn value are added so that the nested records exist to be inspected; without
  // the line, taking element 0 below would read past an empty array.
  Block block;
  block.lines.emplace_back();
  block.drawn = Drawn{};
  const JsonValue written = write_block(block);
  EXPECT_EQ(keys(written), (Keys{"align", "drawn", "font", "lines", "page", "rect", "version"}));
  EXPECT_EQ(keys(written.find("lines")->as_array()[0]),
            (Keys{"baseline", "objects", "rect", "size", "text"}));
  EXPECT_EQ(keys(*written.find("font")),
            (Keys{"bold", "color", "family", "italic", "mono", "name", "serif"}));
  EXPECT_EQ(keys(*written.find("drawn")), (Keys{"face", "fromPage", "paper", "setIn", "stretch"}));
  EXPECT_EQ(keys(*written.find("rect")), (Keys{"bottom", "left", "right", "top"}));
}

TEST(Replies, EditReplyAndPickResultWriteNoneAsNull) {
  // reply_edit takes its argument by value, so this record stays intact and can be changed and
  // converted again below.
  EditReply edit{three_page_doc(), std::nullopt};
  EXPECT_EQ(*reply_edit(edit).json_value().find("note"), JsonValue());
  edit.note = "Added 2 pages from b.pdf.";
  EXPECT_EQ(*reply_edit(edit).json_value().find("note"), JsonValue("Added 2 pages from b.pdf."));
  EXPECT_EQ(*reply_edit(edit).json_value().find("doc"), write_doc_summary(three_page_doc()));

  EXPECT_EQ(text_of(reply_pick(PickResult{std::nullopt, "There is no text there."})),
            R"({"block":null,"why":"There is no text there."})");
  Block block;
  block.page = 1;
  // Kept in a variable because find points into the reply's own value; in the one-line checks
  // above, the temporary reply lives just until the end of its statement.
  const Reply picked = reply_pick(PickResult{block, std::nullopt});
  EXPECT_EQ(*picked.json_value().find("why"), JsonValue());
  EXPECT_EQ(*picked.json_value().find("block"), write_block(block));
}

TEST(Replies, ListAndValueConverters) {
  EXPECT_EQ(text_of(reply_optional_text(std::nullopt)), "null");
  EXPECT_EQ(text_of(reply_optional_text("a PDF has changes that are not saved yet")),
            R"("a PDF has changes that are not saved yet")");
  EXPECT_EQ(text_of(reply_text_list({})), "[]");
  // The texts are deliberately out of alphabetical order: arrays keep the order given, and only
  // object keys are sorted.
  EXPECT_EQ(text_of(reply_text_list({"/b.pdf", "/a.pdf"})), R"(["/b.pdf","/a.pdf"])");
  EXPECT_EQ(text_of(reply_doc_list({})), "[]");
  const std::string two_docs = text_of(reply_doc_list({three_page_doc(), three_page_doc()}));
  EXPECT_EQ(two_docs.front(), '[');
  // Reads the written text back and counts elements, which proves it is valid JSON without
  // spelling out both summaries again.
  EXPECT_EQ(json(two_docs).as_array().size(), 2u);
  const JsonValue font = json(R"({"family":"Helvetica","installed":true,"standard":true})");
  EXPECT_EQ(text_of(reply_value_list({font, font})),
            R"([{"family":"Helvetica","installed":true,"standard":true},)"
            R"({"family":"Helvetica","installed":true,"standard":true}])");
  EXPECT_EQ(text_of(reply_value(json(R"({"doc":{"id":"pdf_1"}})"))), R"({"doc":{"id":"pdf_1"}})");
}

// Builds one reply of each kind through the static makers and checks that the kind and the
// matching accessor agree. Null is still a Json reply, since the kind is stored apart from the
// value.
TEST(ReplyType, EachKindHoldsItsOwnValue) {
  const Reply bytes = Reply::bytes({0x89, 'P', 'N', 'G'});
  EXPECT_TRUE(bytes.is_bytes());
  EXPECT_EQ(bytes.kind(), Reply::Kind::Bytes);
  EXPECT_EQ(bytes.byte_data().size(), 4u);
  const Reply error = Reply::error("The PDF engine stopped.");
  EXPECT_TRUE(error.is_error());
  EXPECT_EQ(error.error_sentence(), "The PDF engine stopped.");
  EXPECT_TRUE(Reply::json(JsonValue()).is_json());
}

}  // namespace
}  // namespace app_core
