#include "replace/page_letters_store.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "editor/document_page.hpp"
#include "editor/page_geometry.hpp"
#include "ocr/text_recognition.hpp"
#include "raster/page_render.hpp"

namespace pdf_engine {

namespace {

constexpr float kLetterScale = 4.0f;

std::uint64_t pixel_floor(float value) { return value <= 0 ? 0 : static_cast<std::uint64_t>(std::floor(value)); }
std::uint64_t pixel_ceil(float value) { return value <= 0 ? 0 : static_cast<std::uint64_t>(std::ceil(value)); }

// The run's box in the rendering, each edge raised to 0 when negative.
PixelRect run_box(const OcrLine& run) {
  PixelRect box{std::numeric_limits<std::uint64_t>::max(), std::numeric_limits<std::uint64_t>::max(), 0, 0};
  for (const OcrWord& word : run) {
    box.x0 = std::min(box.x0, pixel_floor(word.left));
    box.y0 = std::min(box.y0, pixel_floor(word.top));
    box.x1 = std::max(box.x1, pixel_ceil(word.right));
    box.y1 = std::max(box.y1, pixel_ceil(word.bottom));
  }
  return box;
}

}  // namespace

EngineResult<PageLetters> build_page_letters(const PdfiumCalls& library, const Document& document,
                                             std::uint32_t page) {
  EngineResult<RegionPicture> rendered = [&]() -> EngineResult<RegionPicture> {
    auto loaded = load_document_page(library, document.pdf.handle(), page);
    if (!loaded) return engine_failure(std::move(loaded).error());
    const PageGeometry geometry = page_geometry(library, loaded->get());
    const float x0 = std::fmin(geometry.left, geometry.left + geometry.width);
    const float x1 = std::fmax(geometry.left, geometry.left + geometry.width);
    const float y0 = std::fmin(geometry.bottom, geometry.bottom + geometry.height);
    const float y1 = std::fmax(geometry.bottom, geometry.bottom + geometry.height);
    return render_page_region(library, loaded->get(), document.pdf.form(), x0, y0, x1, y1, kLetterScale);
  }();
  if (!rendered) return engine_failure(std::move(rendered).error());
  const RegionPicture& picture = rendered.value();

  auto lines = recognize_region(picture.pixels.data(), picture.width, picture.height, picture.scale);
  if (!lines) return engine_failure(std::move(lines).error());

  PageLetters out;
  out.scale = picture.scale;
  const BgraView view = bgra_view(picture);
  for (const OcrLine& line : *lines) {
    for (const OcrLine& run : merge_rows(line)) {
      if (run.empty()) continue;
      const std::optional<InkAnalysis> analysis = ink_mask(view, run_box(run));
      if (!analysis) continue;
      std::vector<PageLetter> cut = ink_boxes_by_row(view, *analysis, run);
      out.letters.insert(out.letters.end(), std::make_move_iterator(cut.begin()), std::make_move_iterator(cut.end()));
    }
  }
  return out;
}

EngineResult<std::shared_ptr<const PageLetters>> page_letters_for(const PdfiumCalls& library, Document& document,
                                                                  std::uint32_t page) {
  if (const auto stored = document.page_letters.find(page); stored != document.page_letters.end()) {
    return stored->second;
  }
  auto built = build_page_letters(library, document, page);
  if (!built) return engine_failure(std::move(built).error());
  auto shared = std::make_shared<const PageLetters>(std::move(built).value());
  document.page_letters[page] = shared;
  return std::shared_ptr<const PageLetters>(shared);
}

}  // namespace pdf_engine
