#pragma once
// Steps through UTF-8 bytes one character (or one ill-formed stretch) at a time.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace app_core {

inline constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

struct Utf8Step {
  std::size_t length = 1;  // bytes taken: the character, or the maximal ill-formed subpart
  bool valid = false;
  char32_t code = 0;       // the character when valid
};

// Well-formed sequences as Unicode defines them (no overlongs, no surrogates, at most
// U+10FFFF); an ill-formed one is taken as its longest valid-looking prefix, at least one byte.
inline Utf8Step next_utf8_step(std::string_view bytes, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
  const std::uint8_t lead = byte(at);
  if (lead < 0x80) return {1, true, lead};
  std::size_t need = 0;
  std::uint8_t low = 0x80, high = 0xBF;
  char32_t code = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 1;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 2;
    code = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 3;
    code = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {1, false, 0};
  }
  std::size_t taken = 1;
  for (std::size_t k = 0; k < need; ++k) {
    const std::size_t i = at + taken;
    if (i >= bytes.size()) return {taken, false, 0};
    const std::uint8_t next = byte(i);
    const std::uint8_t lo = k == 0 ? low : 0x80;
    const std::uint8_t hi = k == 0 ? high : 0xBF;
    if (next < lo || next > hi) return {taken, false, 0};
    code = (code << 6) | (next & 0x3F);
    ++taken;
  }
  return {taken, true, code};
}

}  // namespace app_core
