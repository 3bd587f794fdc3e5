#pragma once
// The key under which fonts are looked up: a name's letters and digits in full lower case.

#include <string>
#include <string_view>

namespace pdf_engine {

// Every Alphabetic or numeric (Nd, Nl, No) character of the UTF-8 text, in its full lower-case
// mapping, in order; everything else is dropped. "Times New Roman" -> "timesnewroman",
// U+0130 -> "i" U+0307. Bytes that are not UTF-8 are dropped too. The result may be empty.
std::string font_name_key(std::string_view name);

}  // namespace pdf_engine
