#pragma once
// Resampling pictures to a new size, keeping their layout and depth. Lanczos (radius 3) for
// the pictures that go into a PDF; the triangle (linear) filter for previews. Colours are
// averaged premultiplied by alpha, so transparent pixels do not bleed their colour.

#include <cstdint>

#include "pictures/decoded_picture.hpp"

namespace pdf_engine {

enum class ScaleFilter : std::uint8_t { Triangle, Lanczos3 };

struct PictureSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const PictureSize&) const = default;
};

// The size that fits inside bound x bound with the aspect ratio kept: the factor is the
// smaller of bound / width and bound / height, each side rounded half away from zero and at
// least 1. A picture already inside the bound keeps its size: this never enlarges.
PictureSize fit_within(PictureSize size, std::uint32_t bound);

// The picture resampled to width x height (each at least 1).
DecodedPicture scale_picture(const DecodedPicture& picture, PictureSize size, ScaleFilter filter);

}  // namespace pdf_engine
