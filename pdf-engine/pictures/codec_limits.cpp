/*
 * Supplies two texts for the picture codecs: the refusal of a picture too large to decode, and the
 * wording of a system error number.
 */
#include <cstring>
#include <string>

#include "pictures/picture_codecs.hpp"

namespace pdf_engine {

std::optional<std::string> decode_allowance_problem(std::uint64_t width, std::uint64_t height,
                                                    std::uint64_t bytes_per_pixel) {
  // Must come first, since the test below divides by the height.
  if (width == 0 || height == 0) return "the picture has no pixels";
  // Each factor is below 2^32, so dividing keeps the test free of overflow.
  if (width > 0xffffffffull || height > 0xffffffffull ||
      width * bytes_per_pixel > PICTURE_DECODE_ALLOWANCE / height) {
    return "the picture is " + std::to_string(width) + " by " + std::to_string(height) +
           " pixels, which needs more than the 512 MiB allowed for decoding one picture";
  }
  return std::nullopt;
}

// Relies on the GNU strerror_r, which returns the text and may leave `buffer` untouched.
std::string system_message(int error_number) {
  char buffer[256];
  return strerror_r(error_number, buffer, sizeof buffer);
}

}  // namespace pdf_engine
