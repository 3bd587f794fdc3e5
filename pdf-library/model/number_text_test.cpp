/*
 * Checks the token writers against exact texts, and numbers also by parsing them back with strtof.
 */
#include "model/number_text.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace folvane_pdf::model {
namespace {

TEST(NumberText, WritesShortestPlainDecimalThatReadsBackExactly) {
  struct Case {
    float value;
    const char* text;
  } cases[] = {{0.0f, "0"}, {-0.0f, "0"}, {1.0f, "1"}, {-2.5f, "-2.5"}, {612.0f, "612"},
               {0.1f, "0.1"}, {1e-5f, "0.00001"}, {11.955168f, "11.955168"}};
  for (const Case& c : cases) {
    std::string out;
    append_number(out, c.value);
    EXPECT_EQ(out, c.text);
  }
  // Awkward floats come back bit for bit.
  for (float v : {1.0f / 3, 72.0f / 7, -1234.5678f, 3.4e7f, 1.17549435e-30f}) {
    std::string out;
    append_number(out, v);
    EXPECT_EQ(out.find('e'), std::string::npos) << out;
    float back = std::strtof(out.c_str(), nullptr);
    // Comparing the bytes demands the very same float, where a tolerance would let a spelling one
    // step off pass.
    EXPECT_EQ(std::memcmp(&back, &v, sizeof v), 0) << out;
  }
}

TEST(NumberText, EscapesStringsAndNames) {
  std::string s;
  // The length is given because the input is raw bytes: seven of them, ending in a backslash, a
  // line feed (\012) and 255 (\377).
  append_pdf_string(s, std::string("a(b)\\\n\xff", 7));
  EXPECT_EQ(s, "(a\\(b\\)\\\\\\012\\377)");
  std::string n;
  append_pdf_name(n, "A B#/");
  EXPECT_EQ(n, "/A#20B#23#2F");
}

}  // namespace
}  // namespace folvane_pdf::model
