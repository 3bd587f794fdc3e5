#pragma once
// A picture file as a PNG of bounded size, for the interface to show before placing it.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "records/expected.hpp"
#include "records/reply.hpp"

namespace app_core {

// 1200 without a bound; otherwise the bound limited to 64..2400.
std::uint32_t preview_bound(std::optional<std::uint32_t> max);

// Read, turned upright, scaled with a triangle filter so its longer side is at most the bound
// (never enlarged), and written as PNG in its own layout and depth.
Expected<std::vector<std::uint8_t>, std::string> preview_picture(const std::filesystem::path& path,
                                                                 std::uint32_t bound);

// preview_picture on the pool for previews, waited for.
Reply run_picture_preview(const std::string& path, std::uint32_t bound);

}  // namespace app_core
