#pragma once
// One JSON value as requests carry it and replies are built from it.
// Numbers keep the kind they were written with (unsigned, signed or floating), because the
// readers' acceptance rules and messages depend on it; objects keep their keys in byte order.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace app_core {

class JsonValue {
 public:
  using Array = std::vector<JsonValue>;
  // std::less<std::string> compares as unsigned bytes, so iteration is byte order.
  using Object = std::map<std::string, JsonValue, std::less<>>;

  enum class Kind : std::uint8_t { Null, Boolean, Unsigned, Signed, Float, String, Array, Object };

  JsonValue() noexcept = default;
  JsonValue(std::nullptr_t) noexcept {}
  JsonValue(bool flag) : data_(flag) {}
  // Non-negative integers are unsigned whatever their C++ type, as a parsed request holds them.
  template <std::integral T>
    requires(!std::same_as<T, bool>)
  JsonValue(T number) {
    if constexpr (std::is_signed_v<T>) {
      if (number < 0) {
        data_ = static_cast<std::int64_t>(number);
        return;
      }
    }
    data_ = static_cast<std::uint64_t>(number);
  }
  JsonValue(double number) : data_(number) {}
  JsonValue(float number) : data_(static_cast<double>(number)) {}
  JsonValue(const char* text) : data_(std::string(text)) {}
  JsonValue(std::string text) : data_(std::move(text)) {}
  JsonValue(std::string_view text) : data_(std::string(text)) {}
  JsonValue(Array elements) : data_(std::move(elements)) {}
  JsonValue(Object members) : data_(std::move(members)) {}

  // Out of line on purpose: inlined variant moves make GCC 12 warn falsely at every call site.
  JsonValue(const JsonValue& other);
  JsonValue(JsonValue&& other) noexcept;
  JsonValue& operator=(const JsonValue& other);
  JsonValue& operator=(JsonValue&& other) noexcept;
  ~JsonValue();

  // A signed integer kept as such even when not negative (only a parser of odd input needs it).
  static JsonValue signed_integer(std::int64_t number);

  Kind kind() const { return static_cast<Kind>(data_.index()); }
  bool is_null() const { return kind() == Kind::Null; }
  bool is_boolean() const { return kind() == Kind::Boolean; }
  bool is_unsigned() const { return kind() == Kind::Unsigned; }
  bool is_signed() const { return kind() == Kind::Signed; }
  bool is_float() const { return kind() == Kind::Float; }
  bool is_number() const { return is_unsigned() || is_signed() || is_float(); }
  bool is_string() const { return kind() == Kind::String; }
  bool is_array() const { return kind() == Kind::Array; }
  bool is_object() const { return kind() == Kind::Object; }

  // Accessors; calling one of the wrong kind is a programming error (checked with assert).
  bool as_boolean() const;
  std::uint64_t as_unsigned() const;
  std::int64_t as_signed() const;
  double as_float() const;
  const std::string& as_string() const;
  std::string& as_string();
  const Array& as_array() const;
  Array& as_array();
  const Object& as_object() const;
  Object& as_object();

  // The member of an object with that key, or nullptr (also when this is not an object).
  const JsonValue* find(std::string_view key) const;

  friend bool operator==(const JsonValue& a, const JsonValue& b);

 private:
  std::variant<std::monostate, bool, std::uint64_t, std::int64_t, double, std::string, Array, Object>
      data_;
};

}  // namespace app_core
