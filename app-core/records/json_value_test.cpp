/*
 * Checks JSON parsing, JSON writing and UTF-8 repair against fixed texts and values. Parsing cases
 * look at number kinds, key order and refusals; writing cases compare the exact output. The two
 * directions meet where written text is parsed again and must equal the value it came from, so a
 * change to the float layout can fail in both.
 */
#include "records/json_value.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "records/json_parse.hpp"
#include "records/json_write.hpp"
#include "records/lossy_text.hpp"

namespace app_core {
namespace {

// A refusal is recorded with its sentence and null is returned, so the caller goes on; the ASSERT
// macros would need a function returning void. An accessor for another kind called on that null
// still trips its own assert.
JsonValue parsed(std::string_view text) {
  auto value = parse_json(text);
  EXPECT_TRUE(value) << text << ": " << (value ? "" : value.error());
  return value ? std::move(*value) : JsonValue();
}

TEST(JsonParse, NumbersKeepTheKindTheyWereWrittenWith) {
  struct Case {
    const char* text;
    JsonValue::Kind kind;
  };
  // Pairs straddle the 64-bit limits: 18446744073709551615 is 2^64-1 and fits, one more turns
  // floating; -9223372036854775808 is -2^63 and fits, one less turns floating. A fraction or
  // exponent makes 1.0 and 1e2 floating although they are whole.
  const Case cases[] = {
      {"0", JsonValue::Kind::Unsigned},
      {"18446744073709551615", JsonValue::Kind::Unsigned},
      {"-1", JsonValue::Kind::Signed},
      {"-9223372036854775808", JsonValue::Kind::Signed},
      {"1.0", JsonValue::Kind::Float},
      {"1e2", JsonValue::Kind::Float},
      {"-0", JsonValue::Kind::Float},
      {"18446744073709551616", JsonValue::Kind::Float},
      {"-9223372036854775809", JsonValue::Kind::Float},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parsed(c.text).kind(), c.kind) << c.text;
  }
  EXPECT_EQ(parsed("18446744073709551615").as_unsigned(), 18446744073709551615ull);
  EXPECT_EQ(parsed("-9223372036854775808").as_signed(), INT64_MIN);
  const JsonValue negative_zero = parsed("-0");
  EXPECT_EQ(negative_zero.as_float(), 0.0);
  // 0.0 and -0.0 compare equal, so the sign bit is needed to tell that the minus survived.
  EXPECT_TRUE(std::signbit(negative_zero.as_float()));
  EXPECT_EQ(parsed("1e2").as_float(), 100.0);
}

TEST(JsonParse, ObjectsKeepKeysInByteOrderAndTheLastOfARepeatedKey) {
  // The raw string leaves the e-acute escape for the parser to decode into C3 A9, a key that sorts
  // last because bytes compare as unsigned.
  const JsonValue value = parsed(R"({"b":1,"a":2,"\u00e9":3,"Z":4,"b":5})");
  std::vector<std::string> keys;
  for (const auto& [key, member] : value.as_object()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"Z", "a", "b", "\xC3\xA9"}));
  // The later 5 wins over 1. JsonValue(5) is built as unsigned, which equality needs since the
  // parsed 5 is unsigned too.
  EXPECT_EQ(*value.find("b"), JsonValue(5));
}

TEST(JsonParse, NestedValuesAndTexts) {
  const JsonValue value = parsed(R"( [null, true, false, "a\"b\\c\n\u0001", {"k": [1, -2, 2.5]}] )");
  // Equality compares kinds as well, so this tree also pins 1 as unsigned, -2 as signed and 2.5 as
  // floating.
  JsonValue::Object inner;
  inner.emplace("k", JsonValue(JsonValue::Array{JsonValue(1), JsonValue(-2), JsonValue(2.5)}));
  const JsonValue expected(JsonValue::Array{JsonValue(), JsonValue(true), JsonValue(false),
                                            JsonValue("a\"b\\c\n\x01"), JsonValue(inner)});
  EXPECT_EQ(value, expected);
}

TEST(JsonParse, RefusesTextThatIsNotJsonWithASentence) {
  // Among these are a trailing comma, a raw byte that is not UTF-8, a lone high surrogate, a
  // number beyond double range, a comment and content after a complete value.
  const char* bad[] = {"", "{", "[1,]", "{\"a\" 1}", "nul", "1 2", "\"\xff\"",
                       "\"\\ud800\"", "1e400", "/* c */ 1", "'a'", "[1]x"};
  for (const char* text : bad) {
    auto value = parse_json(text);
    ASSERT_FALSE(value) << text;
    EXPECT_FALSE(value.error().empty());
    EXPECT_NE(value.error().front(), '[') << value.error();
  }
}

TEST(JsonParse, ErrorSentencesAreValidUtf8EvenForBinaryInput) {
  // FF and FE cannot occur in UTF-8, so a sentence quoting the input raw would fail the check
  // below.
  auto value = parse_json("[\xff\xfe]");
  ASSERT_FALSE(value);
  EXPECT_TRUE(is_valid_utf8(value.error())) << value.error();
}

TEST(JsonParse, RefusesNestingDeeperThanTheLimitWithoutExhaustingTheStack) {
  // Exactly 128 levels must be accepted: the limit itself is still allowed.
  const std::string ok = std::string(kJsonMaxDepth, '[') + std::string(kJsonMaxDepth, ']');
  EXPECT_TRUE(parse_json(ok));
  // Far past the limit, so a parser that recursed before checking the depth could exhaust the
  // stack.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  auto value = parse_json(deep);
  ASSERT_FALSE(value);
  EXPECT_NE(value.error().find("deep"), std::string::npos) << value.error();
}

TEST(JsonWrite, FloatsInShortestRoundTripForm) {
  struct Case {
    double number;
    const char* text;
  };
  // Rows sit where the layout switches: 1e15 is plain and 1e16 has an exponent, 1e-5 is plain and
  // 9.5e-6 has an exponent. Widening shows too: 0.1f becomes a double that needs the digits
  // 0.10000000149011612. The last two are the largest finite double and the smallest positive one.
  const Case cases[] = {
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {12.0, "12.0"},
      {1e15, "1000000000000000.0"},
      {1e16, "1e+16"},
      {1.5e20, "1.5e+20"},
      {1.5e-7, "1.5e-7"},
      {1e-5, "0.00001"},
      {9.5e-6, "9.5e-6"},
      {1e-6, "1e-6"},
      {0.25, "0.25"},
      {-2.5, "-2.5"},
      {static_cast<double>(0.1f), "0.10000000149011612"},
      {static_cast<double>(595.276f), "595.2760009765625"},
      {612.0, "612.0"},
      {123456789012345.6, "123456789012345.6"},
      {9999999999999998.0, "9999999999999998.0"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
      {5e-324, "5e-324"},
  };
  for (const auto& c : cases) {
    // This text comparison also guards the sign of -0.0, which the number comparison below cannot
    // see.
    EXPECT_EQ(write_json(JsonValue(c.number)), c.text) << c.text;
    // Reads back as the same double.
    EXPECT_EQ(parsed(c.text).kind(), JsonValue::Kind::Float);
    EXPECT_EQ(parsed(c.text).as_float(), c.number) << c.text;
  }
}

TEST(JsonWrite, NonFiniteFloatsAreNull) {
  EXPECT_EQ(write_json(JsonValue(std::numeric_limits<double>::infinity())), "null");
  // Widening a float to double keeps infinity, so it takes the same path.
  EXPECT_EQ(write_json(JsonValue(-std::numeric_limits<float>::infinity())), "null");
  EXPECT_EQ(write_json(JsonValue(std::nan(""))), "null");
}

TEST(JsonWrite, TextEscapes) {
  struct Case {
    std::string text;
    const char* json;
  };
  // The explicit length 3 is needed because that text starts with a zero byte. The split literals
  // keep the letter b from being read as one more hex digit. The cut-short E2 82 yields one
  // U+FFFD, not two.
  const Case cases[] = {
      {"plain", R"("plain")"},
      {"a\"b\\c", R"("a\"b\\c")"},
      {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
      {std::string("\x00\x01\x1f", 3), R"("\u0000\u0001\u001f")"},
      {"/ \x7f", "\"/ \x7f\""},
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\""},
      // Bytes that are not UTF-8 never reach the interface as they are.
      {"a\xFF" "b\xE2\x82", "\"a\xEF\xBF\xBD" "b\xEF\xBF\xBD\""},
  };
  for (const auto& c : cases) EXPECT_EQ(write_json(JsonValue(c.text)), c.json);
}

TEST(JsonWrite, CompactFormWithKeysInByteOrder) {
  // Insertion order differs from the expected output: the map puts the key with the quote first,
  // since a sorts before c.
  JsonValue::Object object;
  object.emplace("savedTo", JsonValue());
  object.emplace("canUndo", JsonValue(true));
  object.emplace("edits", JsonValue(3u));
  object.emplace("list", JsonValue(JsonValue::Array{JsonValue(-4), JsonValue("x"), JsonValue(JsonValue::Object{})}));
  object.emplace("a\"key", JsonValue(JsonValue::Array{}));
  EXPECT_EQ(write_json(JsonValue(object)),
            R"({"a\"key":[],"canUndo":true,"edits":3,"list":[-4,"x",{}],"savedTo":null})");
  EXPECT_EQ(write_json(JsonValue()), "null");
  EXPECT_EQ(write_json(JsonValue(false)), "false");
  EXPECT_EQ(write_json(JsonValue(UINT64_MAX)), "18446744073709551615");
  EXPECT_EQ(write_json(JsonValue(INT64_MIN)), "-9223372036854775808");
}

TEST(JsonWrite, WhatIsWrittenParsesBackToTheSameValue) {
  const char* text =
      R"({"a":[1,-1,0.5,1e+300,-0.0,"\u0007",true,null],"b":{"c":{}},"d":"\u00e9/\\"})";
  // Values are compared rather than texts, as the spelling may change: the escaped e-acute is
  // written as raw UTF-8. Equality does not see the sign of -0.0.
  const JsonValue value = parsed(text);
  EXPECT_EQ(parsed(write_json(value)), value);
}

TEST(LossyText, ReplacesIllFormedSequences) {
  // Below, C0 AF and ED A0 80 are replaced byte by byte, while F0 9F 98, the start of a possible
  // valid sequence, becomes a single U+FFFD.
  EXPECT_EQ(lossy_utf8("ok \xC3\xA9"), "ok \xC3\xA9");
  EXPECT_EQ(lossy_utf8("\xC0\xAF"), "\xEF\xBF\xBD\xEF\xBF\xBD");        // overlong
  EXPECT_EQ(lossy_utf8("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");  // surrogate
  EXPECT_EQ(lossy_utf8("\xF0\x9F\x98"), "\xEF\xBF\xBD");                // cut short
  // F4 8F BF BF encodes U+10FFFF, the last code point; F4 90 80 80 would be U+110000.
  EXPECT_TRUE(is_valid_utf8("\xF4\x8F\xBF\xBF"));
  EXPECT_FALSE(is_valid_utf8("\xF4\x90\x80\x80"));
  EXPECT_EQ(path_text(std::filesystem::path("/tmp/a\xFF.pdf")), "/tmp/a\xEF\xBF\xBD.pdf");
}

}  // namespace
}  // namespace app_core
