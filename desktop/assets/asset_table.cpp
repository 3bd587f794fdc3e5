/*
 * Finds an embedded file by name with a single probe of a perfect hash, and unpacks its Brotli
 * data against the size recorded for it.
 */
#include "assets/asset_table.hpp"

#include <brotli/decode.h>

#include "assets/asset_hash.hpp"

namespace desktop {

const AssetEntry* AssetTable::find(std::string_view name) const {
  if (slots_.empty()) return nullptr;
  // The mask works as a modulo only while the slot count is a power of two, which the table has to
  // keep.
  const std::size_t slot = asset_hash(seed_, name) & (slots_.size() - 1);
  const int index = slots_[slot];
  if (index < 0 || static_cast<std::size_t>(index) >= entries_.size()) return nullptr;
  const AssetEntry& entry = entries_[static_cast<std::size_t>(index)];
  // Unknown names can land on a used slot too, so the name itself decides.
  return entry.name == name ? &entry : nullptr;
}

std::optional<std::string> decompress_asset(const AssetEntry& entry) {
  std::string out(entry.raw_size, '\0');
  std::size_t decoded_size = out.size();
  if (entry.raw_size == 0) {
    // One spare byte lets a stream that should be empty show that it is not.
    char probe = 0;
    std::size_t probe_size = 1;
    auto result = BrotliDecoderDecompress(entry.compressed.size(), entry.compressed.data(), &probe_size,
                                          reinterpret_cast<std::uint8_t*>(&probe));
    if (result != BROTLI_DECODER_RESULT_SUCCESS || probe_size != 0) return std::nullopt;
    return std::string();
  }
  auto result = BrotliDecoderDecompress(entry.compressed.size(), entry.compressed.data(), &decoded_size,
                                        reinterpret_cast<std::uint8_t*>(out.data()));
  if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded_size != entry.raw_size) return std::nullopt;
  return out;
}

}  // namespace desktop
