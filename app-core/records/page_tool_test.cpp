/*
 * Feeds small JSON texts to read_page_tool and compares either the PageTool that comes back or the
 * exact failure message. Both ways of sending a tool are covered: an object with the tag under
 * "kind", and an array with the tag first and the fields after it in order. The message cases pin
 * the wording word for word, so a change to the shared reading rules shows up here too.
 */
#include "records/page_tool.hpp"

#include <gtest/gtest.h>

#include "records/test_support.hpp"

namespace app_core {
namespace {

using testing::expect_messages;
using testing::read_ok;

TEST(PageTool, EveryVariant) {
  struct Case {
    const char* json;
    PageTool tool;
  };
  // The "to" beside a delete is an unknown key there and is skipped. An absent or null password
  // gives none, while "" gives a password that is present but empty. 2147483647 is the largest
  // quarters value that fits.
  const Case cases[] = {
      {R"({"kind":"rotate","page":0,"quarters":-1})", RotatePage{0, -1}},
      {R"(["rotate",3,2147483647])", RotatePage{3, 2147483647}},
      {R"({"kind":"delete","page":0,"to":3})", DeletePage{0}},
      {R"(["delete",7])", DeletePage{7}},
      {R"({"kind":"move","page":1,"to":0})", MovePage{1, 0}},
      {R"({"kind":"insertBlank","at":2,"like":1})", InsertBlankPage{2, 1}},
      {R"(["insertBlank",2,1])", InsertBlankPage{2, 1}},
      {R"({"kind":"insertPdf","at":1,"path":"/tmp/a.pdf"})", InsertPdfPages{1, "/tmp/a.pdf", {}}},
      {R"({"kind":"insertPdf","at":1,"path":"/tmp/a.pdf","password":null})",
       InsertPdfPages{1, "/tmp/a.pdf", {}}},
      {R"({"kind":"insertPdf","at":1,"path":"a.pdf","password":""})", InsertPdfPages{1, "a.pdf", ""}},
      {R"(["insertPdf",1,"a.pdf",null])", InsertPdfPages{1, "a.pdf", {}}},
      {R"(["insertPdf",1,"a.pdf","pw"])", InsertPdfPages{1, "a.pdf", "pw"}},
  };
  for (const auto& c : cases) EXPECT_EQ(read_ok(read_page_tool, c.json), c.tool) << c.json;
}

TEST(PageTool, Messages) {
  // Lengths leave out the tag: ["rotate",1] counts as 1. In an array the password needs its
  // element, if only null, so ["insertPdf",1,"a.pdf"] is too short although the object form may
  // omit the key. 1.0 is refused for a page because a float is never taken as an integer.
  expect_messages(read_page_tool, {
      {R"(["delete"])", "invalid length 0, expected struct variant PageTool::Delete with 1 element"},
      {R"(["rotate",1])", "invalid length 1, expected struct variant PageTool::Rotate with 2 elements"},
      {R"(["move",1,2,3])", "invalid length 3, expected 2 elements in sequence"},
      {R"(["insertBlank"])",
       "invalid length 0, expected struct variant PageTool::InsertBlank with 2 elements"},
      {R"(["insertPdf",1,"a.pdf"])",
       "invalid length 2, expected struct variant PageTool::InsertPdf with 3 elements"},
      {R"(["insertPdf",1,"a.pdf",null,4])", "invalid length 4, expected 3 elements in sequence"},
      {R"({"kind":"Rotate","page":0,"quarters":1})",
       "unknown variant `Rotate`, expected one of `rotate`, `delete`, `move`, `insertBlank`, `insertPdf`"},
      {R"({"kind":"rotate","page":0,"quarters":2147483648})",
       "invalid value: integer `2147483648`, expected i32"},
      {R"({"kind":"delete","page":4294967296})",
       "invalid value: integer `4294967296`, expected u32"},
      {R"({"kind":"delete","page":1.0})", "invalid type: floating point `1.0`, expected u32"},
      {R"({"kind":"insertPdf","at":1,"path":5})", "invalid type: integer `5`, expected path string"},
      {R"({"kind":"insertPdf","at":1,"path":"a","password":5})",
       "invalid type: integer `5`, expected a string"},
      {R"({"kind":"move","page":1})", "missing field `to`"},
      {R"({"kind":"move","to":1})", "missing field `page`"},
      {R"({"kind":"insertPdf","path":"a"})", "missing field `at`"},
      {"7", "invalid type: integer `7`, expected internally tagged enum PageTool"},
  });
}

}  // namespace
}  // namespace app_core
