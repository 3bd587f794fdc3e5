// folvane-document-round INPUT OUTPUT [CHOICE [every-page]]: one round over one file (see
// document_round.hpp), reported on one line as "opened=1 pages=N changed=1 saved=1 saved_pages=N
// picked=1 ... times=open:12,render:30,... refusal=..." (times: each command's milliseconds, in the
// order they ran). With every-page, each page is drawn and picked first, and the line
// also says "drawn=N picked_pages=N undrawn=2,5 unpicked=...".
// The damaged-files run (scripts/damaged-files-run.py) judges what it reports.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz/document_round.hpp"

namespace {

// A name or sentence as one word of the report: spaces become underscores.
std::string as_word(std::string text) {
  std::replace(text.begin(), text.end(), ' ', '_');
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s INPUT OUTPUT [CHOICE [every-page]]\n", argv[0]);
    return 2;
  }
  if (!pdf_engine::bind_round_library(FOLVANE_PDFIUM_PATH)) return 2;
  const auto choice = static_cast<std::uint8_t>(argc > 3 ? std::atoi(argv[3]) : 0);
  const std::filesystem::path work =
      std::filesystem::temp_directory_path() / ("folvane-document-round-" + std::to_string(::getpid()));
  std::filesystem::create_directories(work);
  const bool every_page = argc > 4 && std::string(argv[4]) == "every-page";
  const pdf_engine::DocumentRound round =
      pdf_engine::run_document_round(argv[1], argv[2], work, choice, nullptr, every_page);
  std::filesystem::remove_all(work);
  // The refusal goes last: it is a sentence with spaces.
  if (every_page) {
    std::printf("drawn=%d picked_pages=%d undrawn=%s unpicked=%s ", round.drawn_pages, round.picked_pages,
                round.undrawn.c_str(), round.unpicked.c_str());
  }
  std::printf("opened=%d pages=%d changed=%d saved=%d saved_pages=%d picked=%d replaced=%d added=%d "
              "unexplained=%d slowest_ms=%lld slowest=%s times=%s refusal=%s\n",
              round.opened ? 1 : 0, round.pages, round.changed ? 1 : 0, round.saved ? 1 : 0, round.saved_pages,
              round.text.picked ? 1 : 0, round.text.replaced ? 1 : 0, round.text.added ? 1 : 0,
              round.log.unexplained ? 1 : 0, static_cast<long long>(round.log.slowest_time.count()),
              as_word(round.log.slowest).c_str(), as_word(round.log.times).c_str(), round.log.refusal.c_str());
  return 0;
}
