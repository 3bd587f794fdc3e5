#pragma once
// Reading the text of a rendered picture with Tesseract: lines of words with their pixel boxes.
// Recognisers are made once per process for each data folder and language and kept.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/engine_error.hpp"
#include "ocr/ocr_words.hpp"

namespace pdf_engine {

// The largest width or height read at once: the render cap, so that a whole page at 4 pixels
// per point, or a click across a landscape page, is never refused.
inline constexpr std::uint64_t kLargestRecognisedSide = 9000;

inline constexpr const char* kRegionTooLargeSentence =
    "That part of the page is too large to read at once: drag a smaller box.";
inline constexpr const char* kNoRecognizerSentence =
    "This computer cannot read text in pictures yet: install the text recognition data for a "
    "language (for example the package tesseract-ocr-eng).";
inline constexpr const char* kNotReadSentence = "The text in the picture could not be read";

// Words the recogniser is less sure of than this (0 to 100) are noise: on photographs, ruled
// lines and dithered areas it reports strings of letters with confidences far below the words
// of real text.
inline constexpr float kWordConfidenceFloor = 60.0f;

// How long one picture may take before its recognition is given up, so that one region never
// holds the engine (and every document) for good.
inline constexpr std::chrono::seconds kRecognitionDeadline{60};

struct RecognitionSetup {
  std::filesystem::path data_folder;
  std::vector<std::string> user_languages;  // recognition codes in order of preference
  std::chrono::milliseconds deadline = kRecognitionDeadline;
};

// The data folder and languages of this process's environment.
RecognitionSetup default_recognition_setup();

// The lines of a BGRA picture (rows of width * 4 bytes from the top; only width * height * 4
// bytes are read) rendered at `scale` pixels per point, in the recogniser's order; lines
// without words are left out. Fails with one of the sentences above.
EngineResult<std::vector<OcrLine>> recognize_region(const std::uint8_t* pixels, std::uint64_t width,
                                                    std::uint64_t height, float scale);
EngineResult<std::vector<OcrLine>> recognize_region(const RecognitionSetup& setup,
                                                    const std::uint8_t* pixels, std::uint64_t width,
                                                    std::uint64_t height, float scale);

// Whether a word holds at least one letter or digit.
bool has_letter_or_digit(std::string_view utf8);

}  // namespace pdf_engine
