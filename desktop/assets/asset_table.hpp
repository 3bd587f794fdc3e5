#pragma once
// The interface files compiled into the program: each one Brotli-compressed, found by its
// name ("/index.html", "/assets/index-abc.js") through a perfect hash built with the table.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace desktop {

struct AssetEntry {
  std::string_view name;
  std::span<const unsigned char> compressed;
  std::size_t raw_size;
  // Content-policy hashes of the page's own inline scripts (empty for other files).
  std::span<const std::string_view> script_hashes;
};

class AssetTable {
 public:
  AssetTable(std::span<const AssetEntry> entries, std::span<const int> slots, std::uint32_t seed,
             std::span<const std::string_view> all_page_script_hashes)
      : entries_(entries), slots_(slots), seed_(seed), all_page_hashes_(all_page_script_hashes) {}

  // The entry with exactly this name, or null.
  const AssetEntry* find(std::string_view name) const;

  std::span<const AssetEntry> entries() const { return entries_; }
  // Script hashes that every page's policy allows (scripts the shell itself puts in pages).
  std::span<const std::string_view> all_page_script_hashes() const { return all_page_hashes_; }

 private:
  std::span<const AssetEntry> entries_;
  std::span<const int> slots_;
  std::uint32_t seed_;
  std::span<const std::string_view> all_page_hashes_;
};

// The entry's bytes as built, or nothing when the compressed data is damaged.
std::optional<std::string> decompress_asset(const AssetEntry& entry);

// The interface as built into this program (generated from the interface's build output).
const AssetTable& embedded_asset_table();

}  // namespace desktop
