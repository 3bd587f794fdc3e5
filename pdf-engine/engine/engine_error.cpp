/*
 * Builds the error values the engine hands up and flattens them into the one line a user reads. A
 * library failure starts as a raw code, is narrowed by library_error_from_code and becomes a
 * sentence in pdf_error_message, with open_error_message layered on top for files opened with a
 * password. A failed system call takes another path: a helper names the file through
 * path_display_text and hangs the text from system_error beneath it as the cause. The functions
 * share no state, so they need no order of calls beyond that.
 */
#include "engine/engine_error.hpp"

#include "pdfium_interface.h"

#include <cstring>

namespace pdf_engine {

// Takes the number as an argument instead of reading errno, so calls made since the failure cannot
// change what is reported.
EngineError system_error(int error_number) {
  char buffer[256];
  // GNU strerror_r may return a static string instead of filling the buffer.
  const char* text = strerror_r(error_number, buffer, sizeof buffer);
  // Copies the text into the result, because buffer ends with this function.
  return EngineError(std::string(text) + " (os error " + std::to_string(error_number) + ")");
}

std::string error_text(const EngineError& error) {
  std::string text = error.message;
  for (const EngineError* cause = error.cause.get(); cause != nullptr; cause = cause->cause.get()) {
    text += ": ";
    text += cause->message;
  }
  return text;
}

LibraryError library_error_from_code(unsigned long code) {
  // Tested before the range check below, which would turn any of these codes lying outside 1 to 6
  // into 1 and lose its own sentence.
  if (code == FPDF_ERR_MEMORY_BUDGET || code == FPDF_ERR_TIME_BUDGET || code == FPDF_ERR_UNSOUND_SAVE ||
      code == FPDF_ERR_CHANGE_TIME_BUDGET || code == FPDF_ERR_TEXT_TIME_BUDGET) {
    return LibraryErrorCode{code};
  }
  // Both 0 and 7 become 1, which ends up at the default sentence of library_code_description.
  if (code < 1 || code > 6) code = 1;
  return LibraryErrorCode{code};
}

namespace {

// Codes 3 and 4 have no case here because pdf_error_message answers them before calling this.
const char* library_code_description(unsigned long code) {
  switch (code) {
    case 2: return "The PDF file could not be opened or read.";
    case 5: return "This PDF uses a kind of security that is not supported.";
    case 6: return "The page could not be found or has an error.";
    case FPDF_ERR_MEMORY_BUDGET:
      return "This needs more memory than the PDF engine allows at once; nothing was changed.";
    case FPDF_ERR_TIME_BUDGET: return "This page takes longer to draw than the PDF engine allows.";
    case FPDF_ERR_CHANGE_TIME_BUDGET:
      return "This change takes longer than the PDF engine allows; nothing was changed.";
    case FPDF_ERR_TEXT_TIME_BUDGET: return "This page's text takes longer to read than the PDF engine allows.";
    case FPDF_ERR_UNSOUND_SAVE:
      return "This PDF is too damaged to be written as a sound file; nothing was written.";
    default: return "The PDF library reported an unknown error.";
  }
}

}  // namespace

EngineError pdf_error_message(const LibraryError& error) {
  // The variant has two alternatives, so past this branch std::get finds a code.
  if (const auto* binding = std::get_if<BindingFailure>(&error)) {
    return EngineError(binding->description);
  }
  unsigned long code = std::get<LibraryErrorCode>(error).code;
  if (code == 3) return EngineError("This file is not a PDF that can be read.");
  if (code == 4) return EngineError("This PDF is locked with a password.");
  return EngineError(library_code_description(code));
}

EngineError open_error_message(bool password_given, const LibraryError& error) {
  EngineError made = pdf_error_message(error);
  // Recognises the locked case by its text, so this literal must stay identical to the one in
  // pdf_error_message; if they differ, a wrong password gets the plain "locked" sentence.
  if (password_given && made.message == "This PDF is locked with a password.") {
    return EngineError("That password does not open this PDF.");
  }
  return made;
}

namespace {

// Length of the valid UTF-8 sequence at text[i], or 0 when it is not one.
size_t valid_utf8_length(const std::string& text, size_t i) {
  // Plain char may be signed, which would make bytes from 0x80 up compare as negative numbers.
  auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char lead = byte(i);
  if (lead < 0x80) return 1;
  size_t length;
  // These limits apply to the second byte alone; some lead bytes narrow them below.
  unsigned char low = 0x80, high = 0xBF;
  // 0xC0 and 0xC1 are left out because they could only begin an overlong form of an ASCII
  // character.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // A smaller second byte would be an overlong form of a character that fits in two bytes.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    // A larger second byte would pass U+10FFFF, the last code point.
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // Must come before the reads below, which would otherwise run past the end on a sequence cut
  // short.
  if (i + length > text.size()) return 0;
  if (byte(i + 1) < low || byte(i + 1) > high) return 0;
  for (size_t k = 2; k < length; ++k) {
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
  }
  return length;
}

}  // namespace

std::string path_display_text(const std::filesystem::path& path) {
  const std::string& raw = path.native();
  std::string shown;
  shown.reserve(raw.size());
  for (size_t i = 0; i < raw.size();) {
    size_t length = valid_utf8_length(raw, i);
    // Skips one byte, not the whole broken sequence, so reading resumes at the very next byte: ED
    // A0 80 gives three replacement characters, and a valid character after a stray byte is kept.
    if (length == 0) {
      shown += "\xEF\xBF\xBD";
      ++i;
    } else {
      shown.append(raw, i, length);
      i += length;
    }
  }
  return shown;
}

EngineError read_error(const std::filesystem::path& path, int error_number) {
  return EngineError("Could not read " + path_display_text(path), system_error(error_number));
}

EngineError write_error(const std::filesystem::path& path, int error_number) {
  return EngineError("Could not write " + path_display_text(path), system_error(error_number));
}

EngineError create_error(const std::filesystem::path& path, int error_number) {
  return EngineError("Could not create " + path_display_text(path), system_error(error_number));
}

EngineError read_undo_step_error(const std::filesystem::path& path, int error_number) {
  return EngineError("Could not read the undo step " + path_display_text(path),
                     system_error(error_number));
}

EngineError put_in_place_error(const std::filesystem::path& path, int error_number) {
  // The hint belongs to the outer message, so error_text shows it before the system's reason.
  return EngineError("Could not put the saved PDF in place of " + path_display_text(path) +
                         " (is it open in another program?)",
                     system_error(error_number));
}

EngineError picture_read_message(const std::filesystem::path& path, const std::string& codec_text) {
  // Leaves cause null; the colon is part of the sentence, though the line reads like a joined
  // chain.
  return EngineError("Could not read the picture " + path_display_text(path) + ": " + codec_text);
}

EngineError file_write_message(const std::filesystem::path& path, const std::string& codec_text) {
  return EngineError("Could not write " + path_display_text(path) + ": " + codec_text);
}

}  // namespace pdf_engine
