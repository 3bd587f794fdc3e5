#pragma once
// Which characters an embedded subset font can still write: the characters the document's text
// objects show in it, over all pages, read once per loaded PDF.

#include <string>

#include "engine/engine_state.hpp"
#include "engine/pdfium_binding.hpp"

namespace pdf_engine {

// A page font's identity: its base name and a digest of its embedded program, so that two
// subsets that share a name never lend each other characters, and the identity survives a
// reload of the same bytes.
std::string font_identity(const PdfiumCalls& library, FPDF_FONT font);

// Reads every text object of every page, until a page does not load. Never fails.
RewritingCache build_font_chars(const PdfiumCalls& library, FPDF_DOCUMENT document);

// The document's facts, built on first need and kept in the document.
const RewritingCache& document_font_chars(const PdfiumCalls& library, Document& document);

}  // namespace pdf_engine
