#include "ocr/text_recognition.hpp"

#include <omp.h>
#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "ocr/recognition_languages.hpp"
#include "fonts/unicode_text.hpp"
#include "raster/ink_analysis.hpp"

namespace pdf_engine {

namespace {

struct RecognizerKey {
  std::string data_folder;
  std::string language;
  auto operator<=>(const RecognizerKey&) const = default;
};

// The recognisers of this process. Loading a language's data takes a good part of a second, so
// each one is made on first use and kept; one lock keeps every use to one thread at a time.
struct RecognizerCache {
  std::mutex lock;
  std::map<RecognizerKey, std::unique_ptr<tesseract::TessBaseAPI>> recognizers;
};

// Never destroyed: the recognisers' dictionaries live in Tesseract's own cache, which is made
// after ours and so would be torn down first at exit, dropping dictionaries our recognisers
// still hold. Kept to the end, they are freed with the process.
RecognizerCache& recognizer_cache() {
  static RecognizerCache* cache = new RecognizerCache;
  return *cache;
}

// A recogniser for the language, or null when its data does not load.
tesseract::TessBaseAPI* recognizer_for(RecognizerCache& cache, const RecognizerKey& key) {
  if (auto found = cache.recognizers.find(key); found != cache.recognizers.end()) return found->second.get();
  auto recognizer = std::make_unique<tesseract::TessBaseAPI>();
  if (recognizer->Init(key.data_folder.c_str(), key.language.c_str(), tesseract::OEM_DEFAULT) != 0) {
    return nullptr;
  }
  // Tesseract's diagnostics would go to the program's standard error.
  recognizer->SetVariable("debug_file", "/dev/null");
  return cache.recognizers.emplace(key, std::move(recognizer)).first->second.get();
}

struct Deadline {
  std::chrono::steady_clock::time_point end;
  bool passed = false;
};

// Tesseract asks this after each word; true gives up the rest of the picture.
bool past_deadline(void* data, int /*words*/) {
  auto* deadline = static_cast<Deadline*>(data);
  if (std::chrono::steady_clock::now() >= deadline->end) deadline->passed = true;
  return deadline->passed;
}

std::vector<std::uint8_t> grey_of(const std::uint8_t* bgra, std::uint64_t width, std::uint64_t height) {
  std::vector<std::uint8_t> grey(width * height);
  for (std::uint64_t i = 0; i < width * height; ++i) {
    grey[i] = static_cast<std::uint8_t>(luminance(bgra[i * 4 + 2], bgra[i * 4 + 1], bgra[i * 4]));
  }
  return grey;
}

std::string owned_text(char* text) {
  std::string copy = text != nullptr ? text : "";
  delete[] text;
  return copy;
}

// The lines and words of the last recognition, words below the confidence floor and words
// without a letter or digit left out.
std::vector<OcrLine> read_lines(tesseract::TessBaseAPI& recognizer) {
  std::vector<OcrLine> lines;
  std::unique_ptr<tesseract::ResultIterator> it(recognizer.GetIterator());
  if (!it || it->Empty(tesseract::RIL_WORD)) return lines;
  OcrLine line;
  do {
    if (it->IsAtBeginningOf(tesseract::RIL_TEXTLINE) && !line.empty()) {
      lines.push_back(std::move(line));
      line.clear();
    }
    if (it->Empty(tesseract::RIL_WORD)) continue;
    std::string text = owned_text(it->GetUTF8Text(tesseract::RIL_WORD));
    const float confidence = it->Confidence(tesseract::RIL_WORD);
    int left = 0, top = 0, right = 0, bottom = 0;
    if (!it->BoundingBox(tesseract::RIL_WORD, &left, &top, &right, &bottom)) continue;
    if (confidence < kWordConfidenceFloor || !has_letter_or_digit(text)) continue;
    line.push_back({std::move(text), static_cast<float>(left), static_cast<float>(top),
                    static_cast<float>(right), static_cast<float>(bottom)});
  } while (it->Next(tesseract::RIL_WORD));
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

}  // namespace

bool has_letter_or_digit(std::string_view utf8) {
  for (const char32_t c : utf8_code_points(utf8)) {
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
    // Beyond ASCII: letters of every script, apart from the blocks of signs, punctuation,
    // drawing characters and private use.
    const bool sign = c < 0xC0 || c == 0xD7 || c == 0xF7 || (c >= 0x2000 && c <= 0x2BFF) ||
                      (c >= 0x3000 && c <= 0x303F) || (c >= 0xFE30 && c <= 0xFE4F) ||
                      (c >= 0xFF00 && c <= 0xFF0F) || (c >= 0xFFF0 && c <= 0xFFFF) ||
                      (c >= 0xE000 && c <= 0xF8FF);
    if (!sign) return true;
  }
  return false;
}

RecognitionSetup default_recognition_setup() {
  return {default_recognition_data_folder(process_environment), user_recognition_codes(process_environment),
          kRecognitionDeadline};
}

EngineResult<std::vector<OcrLine>> recognize_region(const std::uint8_t* pixels, std::uint64_t width,
                                                    std::uint64_t height, float scale) {
  return recognize_region(default_recognition_setup(), pixels, width, height, scale);
}

EngineResult<std::vector<OcrLine>> recognize_region(const RecognitionSetup& setup,
                                                    const std::uint8_t* pixels, std::uint64_t width,
                                                    std::uint64_t height, float scale) {
  if (width > kLargestRecognisedSide || height > kLargestRecognisedSide) {
    return engine_failure(kRegionTooLargeSentence);
  }
  const auto language =
      choose_recognition_code(setup.user_languages, installed_recognition_codes(setup.data_folder));
  if (!language) return engine_failure(kNoRecognizerSentence);
  if (width == 0 || height == 0) return std::vector<OcrLine>{};

  RecognizerCache& cache = recognizer_cache();
  std::lock_guard hold(cache.lock);
  tesseract::TessBaseAPI* recognizer = recognizer_for(cache, {setup.data_folder.string(), *language});
  if (recognizer == nullptr) return engine_failure(kNoRecognizerSentence);

  const std::vector<std::uint8_t> grey = grey_of(pixels, width, height);
  recognizer->SetImage(grey.data(), static_cast<int>(width), static_cast<int>(height), 1,
                       static_cast<int>(width));
  // The recogniser judges letter sizes by the picture's resolution.
  const float dots_per_inch = std::clamp(std::isfinite(scale) ? scale * 72.0f : 300.0f, 70.0f, 2400.0f);
  recognizer->SetSourceResolution(static_cast<int>(std::lround(dots_per_inch)));

  // One thread for the recogniser's network: its own parallel loops ask for several threads
  // each, which on a busy machine makes the time of a click unpredictable and slower overall.
  omp_set_max_active_levels(0);

  Deadline deadline{std::chrono::steady_clock::now() + setup.deadline};
  tesseract::ETEXT_DESC monitor;
  monitor.cancel = past_deadline;
  monitor.cancel_this = &deadline;
  const int status = recognizer->Recognize(&monitor);
  std::vector<OcrLine> lines;
  if (status == 0 && !deadline.passed) lines = read_lines(*recognizer);
  recognizer->Clear();
  if (deadline.passed) {
    char limit[64];
    std::snprintf(limit, sizeof limit, "it took longer than %g seconds",
                  std::chrono::duration<double>(setup.deadline).count());
    return engine_failure(kNotReadSentence, EngineError(limit));
  }
  if (status != 0) return engine_failure(kNotReadSentence, EngineError("the recogniser gave up"));
  return lines;
}

}  // namespace pdf_engine
