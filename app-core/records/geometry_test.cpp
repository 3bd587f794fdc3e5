/*
 * Checks the geometry readers and writers on their own, without the "Bad request: " prefix or the
 * coordinate limits that command parsing adds. Readers are tried with object and array forms and
 * with exact failure sentences. Writers are compared as JSON text, and one test sends boxes
 * through both directions.
 */
#include "records/geometry.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "records/test_support.hpp"

namespace app_core {
namespace {

using testing::expect_messages;
using testing::read_ok;

constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(Rect, ObjectAndArrayFormsAndAnyValues) {
  const Rect box{1, 2, 3, 4};
  // Key order is free and the unknown `width` is ignored.
  EXPECT_EQ(read_ok(read_rect, R"({"top":4,"right":3,"width":9,"bottom":2,"left":1})"), box);
  EXPECT_EQ(read_ok(read_rect, "[1,2,3,4]"), box);
  // Right may be smaller than left, and 1e39, beyond the largest float (about 3.4e38), becomes
  // infinity instead of failing.
  EXPECT_EQ(read_ok(read_rect, "[5,2,-3,1e39]"), (Rect{5, 2, -3, kInf}));
  // A null coordinate is an error of kind, not a zero or a missing field. Too few elements and too
  // many have different sentences, and only the first names the record.
  expect_messages(read_rect, {
      {R"({"left":1,"bottom":2,"right":3,"top":null})", "invalid type: null, expected f32"},
      {R"({"bottom":2,"right":3})", "missing field `left`"},
      {R"({"left":1,"bottom":2,"right":3})", "missing field `top`"},
      {"[1,2,3]", "invalid length 3, expected struct Rect with 4 elements"},
      {"[1,2,3,4,5]", "invalid length 5, expected fewer elements in array"},
      {R"("box")", "invalid type: string \"box\", expected struct Rect"},
  });
}

TEST(Placement, RectMayBeObjectOrArray) {
  const Placement expected{2, Rect{1, 2, 3, 4}};
  EXPECT_EQ(read_ok(read_placement, R"({"page":2,"rect":[1,2,3,4]})"), expected);
  EXPECT_EQ(read_ok(read_placement, R"({"page":2,"rect":{"left":1,"bottom":2,"right":3,"top":4}})"),
            expected);
  EXPECT_EQ(read_ok(read_placement, R"([2,[1,2,3,4]])"), expected);
  // In the last case both members are bad, since an empty array is no box either, but reading
  // stops at page.
  expect_messages(read_placement, {
      {R"({"page":0,"rect":[1,2,3,4,5]})", "invalid length 5, expected fewer elements in array"},
      {R"({})", "missing field `page`"},
      {"[0]", "invalid length 1, expected struct Placement with 2 elements"},
      {"null", "invalid type: null, expected struct Placement"},
      {R"({"page":1.0,"rect":[]})", "invalid type: floating point `1.0`, expected u32"},
  });
}

TEST(Area, BothVariantsInBothForms) {
  EXPECT_EQ(read_ok(read_area, R"({"kind":"point","x":1.5,"y":2})"), Area(PointArea{1.5f, 2}));
  EXPECT_EQ(read_ok(read_area, R"(["point",1.5,2])"), Area(PointArea{1.5f, 2}));
  // The tag need not come first, and `x`, which belongs to the other variant, is ignored.
  EXPECT_EQ(read_ok(read_area, R"({"rect":[1,2,3,4],"kind":"rect","x":9})"),
            Area(RectArea{Rect{1, 2, 3, 4}}));
  EXPECT_EQ(read_ok(read_area, R"(["rect",{"left":1,"bottom":2,"right":3,"top":4}])"),
            Area(RectArea{Rect{1, 2, 3, 4}}));
}

TEST(Area, Messages) {
  // Inside a tagged choice a surplus is worded "expected 4 elements in sequence", even for the
  // nested box, where a placement says "fewer elements in array". Lengths leave out the tag, so
  // `["point",1,2,3]` has length 3. The tag is settled before the fields, so `circle` is reported
  // and the bad `x` is not. In `["rect",1,2,3,4]` the 1 stands where a whole box belongs.
  expect_messages(read_area, {
      {R"({"kind":"rect","rect":[1,2,3,4,5]})", "invalid length 5, expected 4 elements in sequence"},
      {R"(["rect",[1,2,3,4,5]])", "invalid length 5, expected 4 elements in sequence"},
      {R"(["rect",[1,2,3]])", "invalid length 3, expected struct Rect with 4 elements"},
      {R"(["point",1,2,3])", "invalid length 3, expected 2 elements in sequence"},
      {R"(["point",1])", "invalid length 1, expected struct variant Area::Point with 2 elements"},
      {R"(["rect"])", "invalid length 0, expected struct variant Area::Rect with 1 element"},
      {R"(["rect",[1,2,3,4],5])", "invalid length 2, expected 1 element in sequence"},
      {R"(["rect",1,2,3,4])", "invalid type: integer `1`, expected struct Rect"},
      {R"({"kind":"circle","x":"bad"})", "unknown variant `circle`, expected `rect` or `point`"},
      {R"({"kind":5})", "invalid type: integer `5`, expected variant identifier"},
      {R"({"x":1,"y":2})", "missing field `kind`"},
      {"[]", "missing field `kind`"},
      {R"({"kind":"point","y":2})", "missing field `x`"},
      {R"({"kind":"point"})", "missing field `x`"},
      {R"({"kind":"rect","x":1})", "missing field `rect`"},
      {R"({"kind":"Point","x":1,"y":2})", "unknown variant `Point`, expected `rect` or `point`"},
      {R"("point")", "invalid type: string \"point\", expected internally tagged enum Area"},
      {"null", "invalid type: null, expected internally tagged enum Area"},
  });
}

TEST(Align, NamesAndSingleKeyObjects) {
  EXPECT_EQ(read_ok(read_align, R"("LEFT")"), Align::Left);
  EXPECT_EQ(read_ok(read_align, R"("CENTER")"), Align::Center);
  EXPECT_EQ(read_ok(read_align, R"({"RIGHT":null})"), Align::Right);
  // An empty object and one with two keys fail alike, because exactly one key is required. Names
  // are case-sensitive in both forms.
  expect_messages(read_align, {
      {R"({"LEFT":1})", "invalid type: integer `1`, expected unit"},
      {R"({})", "invalid value: map, expected map with a single key"},
      {R"({"LEFT":null,"RIGHT":null})", "invalid value: map, expected map with a single key"},
      {"0", "invalid type: integer `0`, expected string or map"},
      {"null", "invalid type: null, expected string or map"},
      {R"(["LEFT"])", "invalid type: sequence, expected string or map"},
      {R"("left")", "unknown variant `left`, expected one of `LEFT`, `RIGHT`, `CENTER`"},
      {R"({"left":1})", "unknown variant `left`, expected one of `LEFT`, `RIGHT`, `CENTER`"},
  });
}

// Whole numbers keep their ".0", so they read as floating point. 0.1f appears as
// 0.10000000149011612 because the float is widened to double before it is written.
TEST(GeometryWriters, RectKeysInByteOrderWithShortestFloatsAndNullForInfinity) {
  EXPECT_EQ(write_json(write_rect(Rect{0, 0, 612, 792})),
            R"({"bottom":0.0,"left":0.0,"right":612.0,"top":792.0})");
  EXPECT_EQ(write_json(write_rect(Rect{0.1f, -kInf, 595.276f, 1e16f})),
            R"({"bottom":null,"left":0.10000000149011612,"right":595.2760009765625,"top":1.0000000272564224e+16})");
  EXPECT_EQ(write_json(write_align(Align::Right)), R"("RIGHT")");
  EXPECT_EQ(write_json(write_align(Align::Center)), R"("CENTER")");
}

// The values reach from near the lowest float to the smallest normal one (1.17549435e-38). All are
// finite, since an infinity would be written as null and could not be read back.
TEST(GeometryWriters, WrittenRectReadsBackUnchanged) {
  const Rect rects[] = {{0.1f, 1e-7f, 72.0f, 595.276f}, {-3.4e38f, 1.17549435e-38f, 1e16f, 7.0f}};
  for (const Rect& rect : rects) {
    EXPECT_EQ(read_ok(read_rect, write_json(write_rect(rect))), rect);
  }
}

}  // namespace
}  // namespace app_core
