// Until the picture codecs are part of the build, previews answer that they are not available.
#include <algorithm>

#include "core/picture_preview.hpp"
#include "engine/engine_operations.hpp"

namespace app_core {

std::uint32_t preview_bound(std::optional<std::uint32_t> max) {
  if (!max) return 1200;
  return std::clamp<std::uint32_t>(*max, 64, 2400);
}

Expected<std::vector<std::uint8_t>, std::string> preview_picture(const std::filesystem::path&, std::uint32_t) {
  return unexpected(std::string(pdf_engine::not_available_sentence));
}

Reply run_picture_preview(const std::string&, std::uint32_t) {
  return Reply::error(pdf_engine::not_available_sentence);
}

}  // namespace app_core
