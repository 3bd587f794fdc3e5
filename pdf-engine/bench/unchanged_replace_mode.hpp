#pragma once
// The replace harness's "unchanged" mode: every picked block is sent back with the texts it was
// picked with, as an editor does when the user presses Enter without changing anything (or
// changes one line of many). Such a replacement must be accepted and leave every pixel of the
// page as it was.

#include <cstddef>
#include <filesystem>
#include <vector>

namespace pdf_engine::bench {

// Up to `pages` pages of each PDF: a click on up to `lines` lines of each page, spread over it,
// and a box over the middle of the page. Prints one row per pick and a summary; answers the
// process's exit status.
int run_unchanged_mode(const std::vector<std::filesystem::path>& pdfs, int pages, std::size_t lines);

}  // namespace pdf_engine::bench
