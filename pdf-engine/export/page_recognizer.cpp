/*
 * Adapts region recognition to the PageRecognizer callable: it passes on the picture's pixels,
 * size and scale, hands a failure back as the result's error, and turns each recognised line into
 * one string.
 */
#include "export/page_recognizer.hpp"

#include "ocr/text_recognition.hpp"

namespace pdf_engine {

PageRecognizer default_page_recognizer() {
  return [](const RegionPicture& picture) -> EngineResult<std::vector<std::string>> {
    auto lines = recognize_region(picture.pixels.data(), picture.width, picture.height, picture.scale);
    if (!lines) return app_core::unexpected(std::move(lines.error()));
    std::vector<std::string> texts;
    texts.reserve(lines->size());
    for (const OcrLine& line : *lines) texts.push_back(collect_ocr_boxes(line));
    return texts;
  };
}

}  // namespace pdf_engine
