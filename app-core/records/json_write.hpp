#pragma once
// Compact JSON text: no white space outside texts, keys in byte order, shortest round-trip floats.

#include <string>
#include <string_view>

#include "records/json_value.hpp"

namespace app_core {

// The whole value as compact JSON text (UTF-8). Floating values that are not finite become
// null; bytes of a text that are not valid UTF-8 become U+FFFD. Writing cannot fail.
std::string write_json(const JsonValue& value);
void append_json(const JsonValue& value, std::string& out);

// A finite double written with the fewest digits that still parse back to exactly it:
// plain decimal from 1e-5 up to below 1e16 (whole numbers keep ".0": 12.0, -0.0),
// otherwise digits with an exponent and its sign (1e+16, 1.5e-7).
std::string format_json_float(double number);

// A text as a JSON string, quotes included (the escapes of the compact form).
void append_json_string(std::string_view text, std::string& out);

}  // namespace app_core
