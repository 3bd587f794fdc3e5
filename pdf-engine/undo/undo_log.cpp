/*
 * Logs undo warnings, passing the text as an argument so that braces in it stay literal.
 */
#include "undo/undo_log.hpp"

#include "engine/log_target.hpp"

namespace pdf_engine {

void log_undo_warning(const std::string& text) { log_target("pdf_engine::undo")->warn("{}", text); }

}  // namespace pdf_engine
