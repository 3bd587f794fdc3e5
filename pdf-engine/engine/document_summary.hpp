#pragma once
// A document as the interface sees it.

#include <filesystem>
#include <vector>

#include "engine/engine_state.hpp"
#include "records/replies.hpp"

namespace pdf_engine {

// The file name of a path; empty for a root, "..", or nothing.
std::filesystem::path last_path_component(const std::filesystem::path& path);

// Width and height (as the library reports them, turned by the page's rotation) and version of
// each page, in order; the list ends at the first page that does not load.
std::vector<app_core::PageInfo> document_summary_pages(const Document& document);

app_core::DocSummary document_summary(const Document& document);

}  // namespace pdf_engine
