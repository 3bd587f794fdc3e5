#pragma once
// PNG encoding of page pictures into memory.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "records/expected.hpp"

namespace pdf_engine {

// The one row filter page pictures are written with. "Up" measured best over corpus pages at
// the fastest compression level: about twice as fast as trying every filter on each row, for
// files a few per cent larger; no filter gives smaller text pages but much larger pictures.
inline constexpr int kPagePictureFilter = 0x20;  // PNG_FILTER_UP

// Whether every pixel of 8-bit RGBA rows (`stride` bytes apart) has full alpha.
bool fully_opaque(const std::uint8_t* rgba, std::uint32_t width, std::uint32_t height, std::size_t stride);

// 8-bit RGBA rows (`stride` bytes apart) as PNG at the encoder's fastest compression with one
// fixed row filter; written as RGB when every pixel is opaque. Failure: the encoder's message.
app_core::Expected<std::vector<std::uint8_t>, std::string> encode_rgba_png(
    const std::uint8_t* rgba, std::uint32_t width, std::uint32_t height, std::size_t stride);

}  // namespace pdf_engine
