/*
 * Pins down how JSON values become records and which message comes back when they don't fit. Three
 * small records and their field tables are bound to one-argument readers; the helpers feed those
 * readers JSON text and compare either the value read or the exact failure text. The first tests
 * cover whole records and the order in which failures are found, the later ones the number
 * readers, the wording for a found value, absent fields and variant names. Messages are compared
 * as whole strings, so a change of wording or of checking order shows up here.
 */
#include "records/read_rules.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "records/test_support.hpp"

namespace app_core {
namespace {

using testing::expect_messages;
using testing::failure_of;
using testing::json;
using testing::read_ok;

// The record "A" the rules are stated with: id (text) and page (u32).
struct A {
  std::string id;
  std::uint32_t page = 0;
  bool operator==(const A&) const = default;
};
// Table order matters twice: the array form takes its elements in this order, so ["pdf_1",1] gives
// id then page, and for {} the missing field named is id, the first entry.
constexpr std::array<FieldReader<A>, 2> kAFields = {
    field<&A::id, &read_string_value>("id"),
    field<&A::page, &read_u32_value>("page"),
};
ReadResult<A> read_a(JsonValue value) { return read_record(value, "A", kAFields, {}); }

// A three-field record with every kind of presence and a number of each kind.
struct B {
  std::int32_t i = 0;
  std::size_t n = 0;
  float f = 0;
  bool operator==(const B&) const = default;
};
// The order i, n, f deliberately differs from the byte order f, i, n, so a test can tell whether
// failures follow the table or the keys.
constexpr std::array<FieldReader<B>, 3> kBFields = {
    field<&B::i, &read_i32_value>("i"),
    field<&B::n, &read_usize_value>("n"),
    field<&B::f, &read_f32_value>("f"),
};
// The record name handed over is "A", which is why the messages expected for this record say
// "struct A with 3 elements".
ReadResult<B> read_b(JsonValue value) { return read_record(value, "A", kBFields, {}); }

// The fields name and extra have the same type and the same reader; only their presence differs in
// the table, so any difference between them comes from Optional against Defaulted.
struct C {
  std::optional<std::string> name;
  bool flag = false;
  std::vector<std::string> list;
  std::optional<std::string> extra;
  bool operator==(const C&) const = default;
};
constexpr std::array<FieldReader<C>, 4> kCFields = {
    field<&C::name, &read_optional_value<&read_string_value>>("name", FieldPresence::Optional),
    field<&C::flag, &read_bool_value>("flag", FieldPresence::Defaulted),
    field<&C::list, &read_list_value<&read_string_value>>("list", FieldPresence::Defaulted),
    field<&C::extra, &read_optional_value<&read_string_value>>("extra", FieldPresence::Defaulted),
};
ReadResult<C> read_c(JsonValue value) { return read_record(value, "C", kCFields, {}); }

// Keys match by exact case: "ID" holds 5, which would fail as a string if it were taken for id.
// The unknown "zzz" is skipped whatever is nested in it.
TEST(ReadRules, ObjectAndArrayFormsReadTheSameRecordAndExtraKeysAreIgnored) {
  const A expected{"pdf_1", 1};
  EXPECT_EQ(read_ok(read_a, R"({"page":1,"id":"pdf_1","zzz":[1,{"x":null}],"ID":5})"), expected);
  EXPECT_EQ(read_ok(read_a, R"(["pdf_1",1])"), expected);
}

// The array form has two length failures: too few elements names the record and its field count,
// too many gives only the length found. For {"page":-1} the id is missing as well, yet the value's
// failure wins.
TEST(ReadRules, RecordMessages) {
  expect_messages(read_a, {
      {R"({"ID":"pdf_1","page":1})", "missing field `id`"},
      {R"({})", "missing field `id`"},
      {R"({"id":"x"})", "missing field `page`"},
      {"null", "invalid type: null, expected struct A"},
      {"true", "invalid type: boolean `true`, expected struct A"},
      {"3", "invalid type: integer `3`, expected struct A"},
      {R"("x")", "invalid type: string \"x\", expected struct A"},
      {"[]", "invalid length 0, expected struct A with 2 elements"},
      {R"(["a",1,2])", "invalid length 3, expected fewer elements in array"},
      // A bad value is reported before the missing field, and before a too-long array.
      {R"({"page":-1})", "invalid value: integer `-1`, expected u32"},
      {R"([5,1,2])", "invalid type: integer `5`, expected a string"},
  });
  expect_messages(read_b, {
      {"[]", "invalid length 0, expected struct A with 3 elements"},
      {"[1]", "invalid length 1, expected struct A with 3 elements"},
      {"[1,2,3,4]", "invalid length 4, expected fewer elements in array"},
  });
}

// The keys stand in the text as n, i, f and all three values are wrong. Text order would report n
// and table order i, so getting f proves byte order.
TEST(ReadRules, ErrorsFollowKeyByteOrderNotTextOrder) {
  // "f" < "i" < "n": the first wrong key in byte order is reported.
  EXPECT_EQ(failure_of(read_b, R"({"n":-1,"i":1.5,"f":"x"})"),
            "invalid type: string \"x\", expected f32");
  // With f now valid, the next key in byte order is i; n is still wrong but is not reached.
  EXPECT_EQ(failure_of(read_b, R"({"n":-1,"i":1.5,"f":1})"),
            "invalid type: floating point `1.5`, expected i32");
}

// A number's kind comes from how it is written: 1.0, 1e2 and -0 count as floating point and are an
// invalid type even though they are whole. An integer that is merely out of range, such as -1 for
// u32, is an invalid value instead.
TEST(ReadRules, IntegerReaders) {
  const auto read_u32 = [](JsonValue v) { return read_u32_value(v, {}); };
  const auto read_i32 = [](JsonValue v) { return read_i32_value(v, {}); };
  const auto read_usize = [](JsonValue v) { return read_usize_value(v, {}); };
  expect_messages(read_u32, {
      {"1.0", "invalid type: floating point `1.0`, expected u32"},
      {"-1", "invalid value: integer `-1`, expected u32"},
      {"4294967296", "invalid value: integer `4294967296`, expected u32"},
      {R"("5")", "invalid type: string \"5\", expected u32"},
      {"-0", "invalid type: floating point `-0.0`, expected u32"},
      {"1e2", "invalid type: floating point `100.0`, expected u32"},
      {"null", "invalid type: null, expected u32"},
      {"[1]", "invalid type: sequence, expected u32"},
      {"{}", "invalid type: map, expected u32"},
  });
  // The largest u32, 2^32 - 1, is accepted, while 4294967296, one more, is refused above.
  EXPECT_EQ(read_ok(read_u32, "4294967295"), 4294967295u);
  EXPECT_EQ(read_ok(read_u32, "0"), 0u);
  expect_messages(read_i32, {
      {"2147483648", "invalid value: integer `2147483648`, expected i32"},
      {"-2147483649", "invalid value: integer `-2147483649`, expected i32"},
      {"2.5", "invalid type: floating point `2.5`, expected i32"},
      {"false", "invalid type: boolean `false`, expected i32"},
  });
  // Both ends of the i32 range are accepted; the list above refuses the number one step beyond
  // either end.
  EXPECT_EQ(read_ok(read_i32, "-2147483648"), INT32_MIN);
  EXPECT_EQ(read_ok(read_i32, "2147483647"), INT32_MAX);
  expect_messages(read_usize, {
      {"-1", "invalid value: integer `-1`, expected usize"},
      {"1.0", "invalid type: floating point `1.0`, expected usize"},
      {R"("1")", "invalid type: string \"1\", expected usize"},
  });
  // The text is 2^64 - 1, so this equality holds only where size_t has 64 bits.
  EXPECT_EQ(read_ok(read_usize, "18446744073709551615"), SIZE_MAX);
}

TEST(ReadRules, FloatReaderTakesEveryNumberAndNarrowsWithItsSign) {
  const auto read_f32 = [](JsonValue v) { return read_f32_value(v, {}); };
  struct Case {
    const char* json;
    float value;
  };
  const float inf = std::numeric_limits<float>::infinity();
  // The largest float is about 3.40282347e38 and the half-way point to the next step about
  // 3.40282357e38. So 3.40282356e38 still rounds down to the maximum, 3.4028236e38 becomes
  // infinity, and 1e39 overflows to infinity rather than failing.
  const Case cases[] = {
      {"3", 3.0f},         {"-3", -3.0f},          {"2.5", 2.5f},
      {"0.001", 0.001f},   {"1e39", inf},          {"-1e39", -inf},
      {"3.4028235e38", std::numeric_limits<float>::max()},
      // Just above the largest float but below the half-way point: rounds down, not to infinity.
      {"3.40282356e38", std::numeric_limits<float>::max()},
      {"3.4028236e38", inf},
      {"18446744073709551615", 18446744073709551615.0f},
      {"0.1", 0.1f},
  };
  // The comparison is exact, with no tolerance: 0.1 must narrow to the very float 0.1f. Equal
  // infinities compare equal.
  for (const auto& c : cases) EXPECT_EQ(read_ok(read_f32, c.json), c.value) << c.json;
  // Checked through the sign bit because -0.0 == 0.0 is true, so a plain comparison would not
  // notice a lost sign.
  EXPECT_TRUE(std::signbit(read_ok(read_f32, "-0")));
  expect_messages(read_f32, {
      {"null", "invalid type: null, expected f32"},
      {R"("1")", "invalid type: string \"1\", expected f32"},
      {"true", "invalid type: boolean `true`, expected f32"},
  });
}

// Covers the first half of an "invalid type" message, the part that describes what was found.
// Sequences and maps are named without their contents, while scalars show their value.
TEST(ReadRules, FoundTexts) {
  struct Case {
    const char* json;
    const char* found;
  };
  const Case cases[] = {
      {"null", "null"},
      {"true", "boolean `true`"},
      {"false", "boolean `false`"},
      {"0", "integer `0`"},
      {"-12", "integer `-12`"},
      {"18446744073709551615", "integer `18446744073709551615`"},
      {"1.0", "floating point `1.0`"},
      {"0.25", "floating point `0.25`"},
      {"1e16", "floating point `1e+16`"},
      {"1e-6", "floating point `1e-6`"},
      {"-0.0", "floating point `-0.0`"},
      {"18446744073709551616", "floating point `1.8446744073709552e+19`"},
      {R"("")", "string \"\""},
      {R"("a\"b\\c")", R"(string "a\"b\\c")"},
      {R"("l1\nl2\r\t")", R"(string "l1\nl2\r\t")"},
      {R"("\u0000\u001b\u007f\u200b")", R"(string "\u{0}\u{1b}\u{7f}\u{200b}")"},
      {R"("caf\u00e9 /")", "string \"caf\xC3\xA9 /\""},
      {"[1]", "sequence"},
      {"{}", "map"},
  };
  for (const auto& c : cases) EXPECT_EQ(found_text(json(c.json)), c.found) << c.json;
}

TEST(ReadRules, OptionalDefaultedAndListFields) {
  EXPECT_EQ(read_ok(read_c, "{}"), C{});
  // Null suits these two because their reader is the optional one. Being Defaulted does not by
  // itself allow null, as the failures for flag and list below show.
  EXPECT_EQ(read_ok(read_c, R"({"name":null,"extra":null})"), C{});
  // The parentheses around C{...} are needed: the preprocessor would otherwise split the macro
  // argument at the commas inside the braces.
  EXPECT_EQ(read_ok(read_c, R"({"name":"n","flag":true,"list":["a",""],"extra":"e"})"),
            (C{"n", true, {"a", ""}, "e"}));
  // In the array form an optional field's element must be there; defaulted ones may be left off.
  EXPECT_EQ(read_ok(read_c, "[null]"), C{});
  // Two elements fill name and flag; the list and extra left off the end take their defaults.
  EXPECT_EQ(read_ok(read_c, R"(["n",true])"), (C{"n", true, {}, {}}));
  EXPECT_EQ(read_ok(read_c, R"(["n",false,[],"e"])"), (C{"n", false, {}, "e"}));
  expect_messages(read_c, {
      {"[]", "invalid length 0, expected struct C with 4 elements"},
      {R"({"name":5})", "invalid type: integer `5`, expected a string"},
      {R"({"flag":null})", "invalid type: null, expected a boolean"},
      {R"({"list":"a"})", "invalid type: string \"a\", expected a sequence"},
      {R"({"list":["a",1]})", "invalid type: integer `1`, expected a string"},
      {R"({"list":null})", "invalid type: null, expected a sequence"},
      {R"([null,false,[],null,1])", "invalid length 5, expected fewer elements in array"},
  });
}

// The wording depends on the number of known names: one stands alone, two are joined by "or",
// three are listed after "one of" in the order given.
TEST(ReadRules, UnknownVariantLists) {
  const std::string_view one[] = {"a"};
  const std::string_view two[] = {"rect", "point"};
  const std::string_view three[] = {"highlight", "cover", "outline"};
  EXPECT_EQ(unknown_variant("x", one), "unknown variant `x`, expected `a`");
  EXPECT_EQ(unknown_variant("circle", two), "unknown variant `circle`, expected `rect` or `point`");
  EXPECT_EQ(unknown_variant("circle", three),
            "unknown variant `circle`, expected one of `highlight`, `cover`, `outline`");
  // The lambda binds the list of names, since failure_of passes only the JSON value. A value that
  // is not a string fails on its type before any name is compared.
  EXPECT_EQ(failure_of([&](JsonValue v) { return read_variant_name(v, two); }, "2"),
            "invalid type: integer `2`, expected variant identifier");
}

}  // namespace
}  // namespace app_core
