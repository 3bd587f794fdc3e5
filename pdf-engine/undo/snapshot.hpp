#pragma once
// A whole document as PDF bytes: what an undo step keeps and what a failed change goes back to.

#include "engine/engine_error.hpp"
#include "pdfium_interface.h"
#include "undo/undo_store.hpp"

namespace pdf_engine {

// The whole document as PDF bytes that reopen as it stands (the library's quick copy).
EngineResult<PdfBytes> take_snapshot(FPDF_DOCUMENT document);

}  // namespace pdf_engine
