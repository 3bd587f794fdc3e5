#pragma once
// The lines the replace harness edits: points on a page's lines spread over it, and the fixed
// sample of such points over the viewer corpus (file, page, x, y a row) that keeps runs comparable.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "editor/page_geometry.hpp"
#include "engine/engine_state.hpp"

namespace pdf_engine::bench {

// Points (in visible-box coordinates) on up to `wanted` lines of the page that show at least three
// letters, spread over it; none on a turned page.
std::vector<PagePoint> line_points(EngineState& state, const std::string& id, std::uint32_t page_index, std::size_t wanted);

// The lines picked on the open document's first `max_pages` pages, as "name, page, x, y" rows.
std::vector<std::string> sample_rows(EngineState& state, const std::string& id, const std::string& name, int max_pages,
                                     std::size_t lines_per_page);

// The heading of a sample file written with these limits.
std::string sample_heading(int max_pages, std::size_t lines_per_page);

struct SampledFile {
  std::filesystem::path pdf;
  std::vector<std::pair<int, PagePoint>> lines;  // page and point of each line, in the file's order
};

// A sample's rows grouped by file, each named from `root`.
std::vector<SampledFile> read_sample(const std::filesystem::path& list, const std::filesystem::path& root);

}  // namespace pdf_engine::bench
