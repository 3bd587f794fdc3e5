#pragma once
// The hash that places asset names in their table; the generator computes the same one.

#include <cstdint>
#include <string_view>

namespace desktop {

// FNV-1a over the name's bytes, started from the seed.
constexpr std::uint32_t asset_hash(std::uint32_t seed, std::string_view name) {
  std::uint32_t h = 0x811c9dc5u ^ seed;
  for (unsigned char c : name) {
    h ^= c;
    h *= 0x01000193u;
  }
  // Final mix: the table takes the low bits, which FNV alone leaves depending on the seed's low bits only.
  h ^= h >> 16;
  h *= 0x85ebca6bu;
  h ^= h >> 13;
  h *= 0xc2b2ae35u;
  h ^= h >> 16;
  return h;
}

}  // namespace desktop
