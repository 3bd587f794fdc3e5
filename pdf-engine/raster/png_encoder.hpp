#pragma once
// PNG encoding of page pictures into memory.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "records/expected.hpp"

namespace pdf_engine {

// 8-bit RGBA rows (`stride` bytes apart) as PNG, with the encoder's fast compression and
// adaptive filtering. Failure: the encoder's message.
app_core::Expected<std::vector<std::uint8_t>, std::string> encode_rgba_png(
    const std::uint8_t* rgba, std::uint32_t width, std::uint32_t height, std::size_t stride);

}  // namespace pdf_engine
