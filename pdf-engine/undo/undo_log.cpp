#include "undo/undo_log.hpp"

#include <spdlog/spdlog.h>

namespace pdf_engine {

void log_undo_warning(const std::string& text) { spdlog::warn("{}", text); }

}  // namespace pdf_engine
