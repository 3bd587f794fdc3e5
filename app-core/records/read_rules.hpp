#pragma once
// The rules every reader of a request record follows: records by key or by position, tagged
// choices, number kinds, and the exact wording of each failure (the user sees it after
// "Bad request: "). Readers consume their input value and stop at the first failure.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "records/expected.hpp"
#include "records/json_value.hpp"

namespace app_core {

template <class T>
using ReadResult = Expected<T, std::string>;
using ReadStatus = Expected<void, std::string>;

// Inside a tagged choice an over-long array is reported as "<K> elements in sequence"
// instead of "fewer elements in array".
struct ReadContext {
  bool in_tagged_choice = false;
  // Set by the readers of command arguments: positions and sizes on a page must lie within
  // kPageReach. The records' own readers take any number, as they always have.
  bool within_page_reach = false;
};

// How far from a page's corner a position, and how large a size, a command may give, in points.
// A page's side is at most 14,400 points; numbers well past that can only be mistakes or
// attacks, and near the float limit they overflow in the library's arithmetic.
inline constexpr float kPageReach = 1000000;

// ---- Message texts ----

// How a message names the value it met: null, boolean `true`, integer `5`, floating point `1.0`,
// string "x", sequence, map.
std::string found_text(const JsonValue& value);
std::string invalid_type(const JsonValue& found, std::string_view expected);
std::string invalid_value(const JsonValue& found, std::string_view expected);
std::string invalid_length(std::size_t length, std::string_view expected);
std::string missing_field(std::string_view key);
// "unknown variant `x`, expected `a`", "... `a` or `b`", "... one of `a`, `b`, `c`".
std::string unknown_variant(std::string_view name, std::span<const std::string_view> names);
// "<K> elements in sequence" / "1 element in sequence".
std::string elements_in_sequence(std::size_t count);

// What a too-short array was expected to be: "struct <Name> with <K> elements" or, for the
// fields after a tag, "struct variant <Choice>::<Variant> with <K> elements".
struct ArrayWording {
  std::string_view name;
  std::string_view variant;  // empty for a plain record
  std::string expectation(std::size_t field_count) const;
};

// ---- Readers of single values; each takes the value over (moves out of it) ----

ReadResult<std::string> read_string_value(JsonValue& value, ReadContext context);
ReadResult<std::string> read_path_value(JsonValue& value, ReadContext context);  // "path string"
// A string naming a file: like read_string_value, but a NUL character, which no file name can
// hold and which the system would silently cut the name at, is refused.
ReadResult<std::string> read_file_path_value(JsonValue& value, ReadContext context);
ReadResult<bool> read_bool_value(JsonValue& value, ReadContext context);
ReadResult<std::uint32_t> read_u32_value(JsonValue& value, ReadContext context);
ReadResult<std::int32_t> read_i32_value(JsonValue& value, ReadContext context);
ReadResult<std::size_t> read_usize_value(JsonValue& value, ReadContext context);
// Any number, rounded to the nearest float; beyond the float range an infinity of its sign.
ReadResult<float> read_f32_value(JsonValue& value, ReadContext context);
// A position or size on a page: as read_f32_value, and within kPageReach when the context asks.
ReadResult<float> read_page_f32_value(JsonValue& value, ReadContext context);
// The index of the variant that a text names ("variant identifier" when it is not a text).
ReadResult<std::size_t> read_variant_name(const JsonValue& value,
                                          std::span<const std::string_view> names);

// Narrowing of a JSON number to float as the f32 reader does it.
float narrow_to_float(double number);

template <class R>
struct read_result_value;
template <class T>
struct read_result_value<Expected<T, std::string>> {
  using type = T;
};
template <auto Reader>
using reader_value_t =
    typename read_result_value<decltype(Reader(std::declval<JsonValue&>(), ReadContext{}))>::type;

// null gives none; anything else is read by the inner reader with its own messages.
template <auto Reader>
ReadResult<std::optional<reader_value_t<Reader>>> read_optional_value(JsonValue& value,
                                                                      ReadContext context) {
  if (value.is_null()) return std::optional<reader_value_t<Reader>>{};
  auto inner = Reader(value, context);
  if (!inner) return unexpected(std::move(inner).error());
  return std::optional<reader_value_t<Reader>>(std::move(*inner));
}

// An array whose elements the inner reader reads in order.
template <auto Reader>
ReadResult<std::vector<reader_value_t<Reader>>> read_list_value(JsonValue& value,
                                                                ReadContext context) {
  if (!value.is_array()) return unexpected(invalid_type(value, "a sequence"));
  std::vector<reader_value_t<Reader>> list;
  auto& elements = value.as_array();
  list.reserve(elements.size());
  for (auto& element : elements) {
    auto item = Reader(element, context);
    if (!item) return unexpected(std::move(item).error());
    list.push_back(std::move(*item));
  }
  return list;
}

// ---- Records ----

enum class FieldPresence {
  Required,   // must be given
  Optional,   // may be absent from an object (none); in an array its element must be there
  Defaulted,  // absent from an object or past the end of an array: keeps its default
};

template <class R>
struct FieldReader {
  std::string_view key;
  FieldPresence presence;
  ReadStatus (*read)(R& record, JsonValue& value, ReadContext context);
};

template <class M>
struct member_pointer_traits;
template <class R, class T>
struct member_pointer_traits<T R::*> {
  using record = R;
  using type = T;
};

template <auto Member, auto Reader>
ReadStatus read_into(typename member_pointer_traits<decltype(Member)>::record& record,
                     JsonValue& value, ReadContext context) {
  auto result = Reader(value, context);
  if (!result) return unexpected(std::move(result).error());
  record.*Member = std::move(*result);
  return {};
}

// One field of a record: its key, its reader and where it lands.
template <auto Member, auto Reader>
constexpr FieldReader<typename member_pointer_traits<decltype(Member)>::record> field(
    std::string_view key, FieldPresence presence = FieldPresence::Required) {
  return {key, presence, &read_into<Member, Reader>};
}

// By key, in the object's (byte) order; unknown keys are skipped; then the missing-field check
// in field order. Fields not seen keep the record's default values.
template <class R, std::size_t K>
ReadResult<R> read_record_members(JsonValue::Object& members,
                                  const std::array<FieldReader<R>, K>& fields,
                                  ReadContext context) {
  R record{};
  std::array<bool, K> seen{};
  for (auto& [key, member] : members) {
    for (std::size_t i = 0; i < K; ++i) {
      if (fields[i].key != key) continue;
      seen[i] = true;
      auto status = fields[i].read(record, member, context);
      if (!status) return unexpected(std::move(status).error());
      break;
    }
  }
  for (std::size_t i = 0; i < K; ++i) {
    if (!seen[i] && fields[i].presence == FieldPresence::Required) {
      return unexpected(missing_field(fields[i].key));
    }
  }
  return record;
}

// By position; defaulted fields may be left off the end.
template <class R, std::size_t K>
ReadResult<R> read_record_elements(std::span<JsonValue> elements,
                                   const std::array<FieldReader<R>, K>& fields,
                                   const ArrayWording& wording, ReadContext context) {
  R record{};
  for (std::size_t i = 0; i < K; ++i) {
    if (i >= elements.size()) {
      if (fields[i].presence == FieldPresence::Defaulted) continue;
      return unexpected(invalid_length(i, wording.expectation(K)));
    }
    auto status = fields[i].read(record, elements[i], context);
    if (!status) return unexpected(std::move(status).error());
  }
  if (elements.size() > K) {
    if (context.in_tagged_choice) {
      return unexpected(invalid_length(elements.size(), elements_in_sequence(K)));
    }
    return unexpected(invalid_length(elements.size(), "fewer elements in array"));
  }
  return record;
}

// A record given as an object (by key) or an array (by position).
template <class R, std::size_t K>
ReadResult<R> read_record(JsonValue& value, std::string_view name,
                          const std::array<FieldReader<R>, K>& fields, ReadContext context) {
  if (value.is_object()) return read_record_members(value.as_object(), fields, context);
  if (value.is_array()) {
    return read_record_elements(std::span<JsonValue>(value.as_array()), fields,
                                ArrayWording{name, {}}, context);
  }
  return unexpected(invalid_type(value, std::string("struct ") + std::string(name)));
}

// ---- Tagged choices (tag in the key "kind", or first in an array) ----

// What remains of a tagged choice once its tag is read: the other members of the object, or
// the elements after the tag.
struct TaggedRest {
  bool is_object = true;
  JsonValue::Object members;
  std::span<JsonValue> elements;
};

template <class Choice>
struct TaggedVariant {
  std::string_view tag;           // as sent: "insertBlank"
  std::string_view variant_name;  // as messages name it: "InsertBlank"
  ReadResult<Choice> (*read)(TaggedRest& rest, const ArrayWording& wording, ReadContext context);
};

template <class Choice, class Alternative, const auto& Fields>
ReadResult<Choice> read_alternative(TaggedRest& rest, const ArrayWording& wording, ReadContext outer) {
  ReadContext context = outer;
  context.in_tagged_choice = true;
  auto record = rest.is_object ? read_record_members(rest.members, Fields, context)
                               : read_record_elements(rest.elements, Fields, wording, context);
  if (!record) return unexpected(std::move(record).error());
  return Choice(std::move(*record));
}

template <class Choice, std::size_t N>
ReadResult<Choice> read_tagged_choice(JsonValue& value, std::string_view choice_name,
                                      const std::array<TaggedVariant<Choice>, N>& variants,
                                      ReadContext context) {
  std::array<std::string_view, N> tags;
  for (std::size_t i = 0; i < N; ++i) tags[i] = variants[i].tag;

  TaggedRest rest;
  std::size_t index = 0;
  if (value.is_object()) {
    auto& members = value.as_object();
    auto tag = members.find(std::string_view("kind"));
    if (tag == members.end()) return unexpected(missing_field("kind"));
    auto name = read_variant_name(tag->second, tags);
    if (!name) return unexpected(std::move(name).error());
    index = *name;
    members.erase(tag);
    rest.members = std::move(members);
  } else if (value.is_array()) {
    auto& elements = value.as_array();
    if (elements.empty()) return unexpected(missing_field("kind"));
    auto name = read_variant_name(elements.front(), tags);
    if (!name) return unexpected(std::move(name).error());
    index = *name;
    rest.is_object = false;
    rest.elements = std::span<JsonValue>(elements).subspan(1);
  } else {
    return unexpected(
        invalid_type(value, std::string("internally tagged enum ") + std::string(choice_name)));
  }
  const ArrayWording wording{choice_name, variants[index].variant_name};
  return variants[index].read(rest, wording, context);
}

// Runs a reader over a value that it takes over; the form the public readers use.
template <auto Reader>
ReadResult<reader_value_t<Reader>> read_whole(JsonValue value) {
  return Reader(value, ReadContext{});
}

}  // namespace app_core
