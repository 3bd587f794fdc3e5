/*
 * Rebuilds font 0 of a "ttcf" collection as a standalone file: its 12-byte header and 16-byte
 * table records go first, the table data follows, and each record's offset is rewritten to match.
 */
#include "font_collection.hpp"

#include <cstring>

namespace folvane_pdf {

namespace {

uint32_t read32(const unsigned char* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
uint16_t read16(const unsigned char* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
void write32(unsigned char* p, uint32_t v) {
  p[0] = static_cast<unsigned char>(v >> 24);
  p[1] = static_cast<unsigned char>(v >> 16);
  p[2] = static_cast<unsigned char>(v >> 8);
  p[3] = static_cast<unsigned char>(v);
}

}  // namespace

bool is_font_collection(const unsigned char* data, size_t size) {
  return data && size >= 12 && std::memcmp(data, "ttcf", 4) == 0;
}

std::optional<std::vector<unsigned char>> first_font_of_collection(const unsigned char* data, size_t size) {
  // The signature check already ensures the 12 bytes this read needs; font 0's offset at byte 12
  // needs 16.
  if (!is_font_collection(data, size) || read32(data + 8) == 0 || size < 16) return std::nullopt;
  const uint64_t directory = read32(data + 12);
  if (directory + 12 > size) return std::nullopt;
  const unsigned tables = read16(data + directory + 4);
  const uint64_t records = directory + 12;
  // Summed in 64 bits, so large 32-bit offsets cannot wrap past the check.
  if (records + uint64_t(tables) * 16 > size) return std::nullopt;

  const size_t header = 12 + size_t(tables) * 16;
  std::vector<unsigned char> font(header);
  std::memcpy(font.data(), data + directory, 12);
  for (unsigned i = 0; i < tables; ++i) {
    const unsigned char* record = data + records + size_t(i) * 16;
    const uint64_t offset = read32(record + 8), length = read32(record + 12);
    if (offset + length > size) return std::nullopt;
    // Recomputed for each table, since the insert below may reallocate the vector.
    unsigned char* out = font.data() + 12 + size_t(i) * 16;
    std::memcpy(out, record, 16);
    // Must precede the insert, while the size is still this table's start: with two tables the
    // first starts at 44, and if 10 bytes long is padded from 54 to 56.
    write32(out + 8, static_cast<uint32_t>(font.size()));
    font.insert(font.end(), data + offset, data + offset + length);
    font.resize((font.size() + 3) & ~size_t(3));  // tables start on four-byte boundaries
  }
  return font;
}

}  // namespace folvane_pdf
