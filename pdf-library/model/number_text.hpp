// Content-stream tokens as text: numbers that read back as the same float, and strings.
#pragma once

#include <string>
#include <string_view>

namespace folvane_pdf::model {

// Appends the shortest plain decimal (no exponent) that parses back to exactly `value`.
void append_number(std::string& out, float value);

// Appends a PDF literal string: "(" bytes ")" with the bytes that need it escaped.
void append_pdf_string(std::string& out, std::string_view bytes);

// Appends "/" and the name with bytes outside regular characters written as #xx.
void append_pdf_name(std::string& out, std::string_view name);

}  // namespace folvane_pdf::model
