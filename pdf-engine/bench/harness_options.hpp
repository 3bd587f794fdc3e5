#pragma once
// The replace harness's command line: which PDFs or sample, which edits, which share of the files,
// and which of its modes (replacing, writing the sample, adding up outputs, sending picks back).

#include <cstddef>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <vector>

#include "edit_kinds.hpp"

namespace pdf_engine::bench {

struct HarnessOptions {
  int pages = 3;
  std::size_t lines = 3;
  std::vector<std::filesystem::path> roots;  // PDFs or folders; the outputs to add up with `tally_only`
  std::filesystem::path keep, sample, write_sample;
  std::vector<const EditKind*> kinds;  // the first three edit kinds when none is named
  std::size_t shard = 0, shards = 1;
  bool tally_only = false;
  bool unchanged = false;
};

// The options of `argv`; nothing, with the reason written to `errors`, for an edit kind it does
// not know or a shard past the number of shards.
std::optional<HarnessOptions> parse_harness_options(int argc, char** argv, std::ostream& errors);

}  // namespace pdf_engine::bench
