/*
 * Turns a picture file into PNG bytes within a size bound, on a pool of threads kept for previews.
 * run_picture_preview hands the work to the pool and turns either kind of failure, of the pool or
 * of the picture, into an error reply.
 */
#include "core/picture_preview.hpp"

#include <algorithm>
#include <thread>

#include "core/task_pool.hpp"
#include "pictures/picture_read.hpp"
#include "pictures/picture_scale.hpp"
#include "pictures/picture_write.hpp"

namespace app_core {

// A request for 10 gives 64, and one for 5000 gives 2400.
std::uint32_t preview_bound(std::optional<std::uint32_t> max) {
  if (!max) return 1200;
  return std::clamp<std::uint32_t>(*max, 64, 2400);
}

Expected<std::vector<std::uint8_t>, std::string> preview_picture(const std::filesystem::path& path,
                                                                 std::uint32_t bound) {
  auto read = pdf_engine::read_picture_file(path);
  if (!read) return unexpected(pdf_engine::error_text(read.error()));
  pdf_engine::DecodedPicture& picture = read->picture;
  pdf_engine::PictureSize size{picture.width, picture.height};
  pdf_engine::PictureSize fitted = pdf_engine::fit_within(size, bound);
  // With a bound of 1200, 4000 by 3000 becomes 1200 by 900, while 800 by 600 skips the scaling.
  if (!(fitted == size)) {
    picture = pdf_engine::scale_picture(picture, fitted, pdf_engine::ScaleFilter::Triangle);
  }
  auto png = pdf_engine::encode_png_bytes(picture, pdf_engine::PngCompression::Default);
  if (!png) return unexpected(std::move(png).error());
  return std::move(*png);
}

namespace {

// Made on first use and never deleted, so its destructor does not run at exit.
// hardware_concurrency may return 0 when the count is unknown; max then still gives two.
TaskPool& preview_pool() {
  // Decoding is memory-hungry: no more previews at once than the machine has cores.
  static TaskPool* pool = new TaskPool("folvane-preview", std::max(2u, std::thread::hardware_concurrency()));
  return *pool;
}

}  // namespace

Reply run_picture_preview(const std::string& path, std::uint32_t bound) {
  using Outcome = Expected<std::vector<std::uint8_t>, std::string>;
  auto ran = run_on_pool<Outcome>(preview_pool(), [path = std::filesystem::path(path), bound] {
    return preview_picture(path, bound);
  });
  if (!ran) return Reply::error(std::move(ran).error());
  Outcome& outcome = *ran;
  if (!outcome) return Reply::error(std::move(outcome).error());
  return Reply::bytes(std::move(*outcome));
}

}  // namespace app_core
