#pragma once
// Warnings of the undo store, logged under the target "pdf_engine::undo".

#include <string>

namespace pdf_engine {

void log_undo_warning(const std::string& text);

}  // namespace pdf_engine
