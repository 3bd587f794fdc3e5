/*
 * Turns the arguments into HarnessOptions in one pass: known options fill their field, and what
 * matches none of them is taken as a root. Checks and defaults that depend on several options wait
 * until the loop is over, so the order of the arguments does not matter to them.
 */
#include "harness_options.hpp"

#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <sstream>
#include <string>

namespace pdf_engine::bench {

std::optional<HarnessOptions> parse_harness_options(int argc, char** argv, std::ostream& errors) {
  HarnessOptions o;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--unchanged") {
      o.unchanged = true;
      continue;
    }
    if (arg == "--pages" && i + 1 < argc) o.pages = std::atoi(argv[++i]);
    else if (arg == "--lines" && i + 1 < argc) o.lines = static_cast<std::size_t>(std::atoi(argv[++i]));
    else if (arg == "--keep" && i + 1 < argc) o.keep = argv[++i];
    else if (arg == "--sample" && i + 1 < argc) o.sample = argv[++i];
    else if (arg == "--write-sample" && i + 1 < argc) o.write_sample = argv[++i];
    else if (arg == "--tally") o.tally_only = true;
    else if (arg == "--shard" && i + 1 < argc) std::sscanf(argv[++i], "%zu/%zu", &o.shard, &o.shards);
    else if (arg == "--edits" && i + 1 < argc) {
      // Kinds are appended in the order named, and a second --edits adds to the first.
      std::stringstream names(argv[++i]);
      for (std::string name; std::getline(names, name, ',');) {
        const EditKind* kind = edit_kind(name);
        if (!kind) {
          errors << "No edit kind \"" << name << "\".\n";
          return std::nullopt;
        }
        o.kinds.push_back(kind);
      }
    } else o.roots.emplace_back(arg);
  }
  // Adding up outputs needs neither a shard nor edit kinds, so it leaves before both are looked
  // at.
  if (o.tally_only) return o;
  // K counts from 0: 0/4 to 3/4 pass, 4/4 is refused, and the default 0/1 takes everything.
  if (o.shards == 0 || o.shard >= o.shards) {
    errors << "--shard K/N needs K below N.\n";
    return std::nullopt;
  }
  if (o.kinds.empty()) o.kinds = {&edit_kinds()[0], &edit_kinds()[1], &edit_kinds()[2]};
  return o;
}

}  // namespace pdf_engine::bench
