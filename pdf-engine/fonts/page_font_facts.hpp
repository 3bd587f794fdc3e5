#pragma once
// The facts of a font a page's text object uses, read through the PDF library.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/pdfium_binding.hpp"
#include "fonts/font_facts.hpp"

namespace pdf_engine {

// Descriptor flags as the PDF standard numbers them.
inline constexpr unsigned FONT_FLAG_FIXED_PITCH = 1;
inline constexpr unsigned FONT_FLAG_SERIF = 2;
inline constexpr unsigned FONT_FLAG_ITALIC = 0x40;
inline constexpr unsigned FONT_FLAG_FORCE_BOLD = 0x40000;

// The facts of a page font, from its own data where the library reports it and from words in
// its name where it does not: `name` is the base font name with its subset tag, `family` the
// embedded program's family (possibly empty); bold from the weight (or the ForceBold flag when
// the weight is a plain hundred up to 500 or unknown) or the words bold, black, heavy; italic
// from the flag or the words italic, oblique; serif from the flag, or when it is clear from the
// embedded program and the name (looks_serif); mono from the flag. Never fails: a missing answer
// gives empty text or a clear flag.
FontFacts font_style_from_name(const PdfiumCalls& library, FPDF_FONT font);

// A library name text: asked for its length, then fetched; UTF-8 with trailing NULs cut, empty
// when the library gives nothing or bytes that are not UTF-8.
std::string read_font_base_name(const PdfiumCalls& library, FPDF_FONT font);
std::string read_font_family_name(const PdfiumCalls& library, FPDF_FONT font);

// The embedded font program's bytes; empty for a font the file does not carry.
std::vector<std::uint8_t> read_font_program(const PdfiumCalls& library, FPDF_FONT font);

}  // namespace pdf_engine
