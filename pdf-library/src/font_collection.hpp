// The first font of a TrueType/OpenType collection as a font file of its own.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace folvane_pdf {

bool is_font_collection(const unsigned char* data, size_t size);

// Font 0 of a collection ("ttcf"), its tables copied into a single-font file with a table
// directory of its own; none when the collection is malformed (tables outside the data).
std::optional<std::vector<unsigned char>> first_font_of_collection(const unsigned char* data, size_t size);

}  // namespace folvane_pdf
