#pragma once
// Timing mutool beside our own code in the benchmarks: `mutool draw -s t` reports the time it
// spent on each page, without its start-up and the opening of the file.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <regex>
#include <string>

namespace pdf_engine::testing {

// Runs the command (a `mutool draw -s t ...` with its output to 2>&1) once per iteration and
// records the page time mutool reports, at least half a millisecond (mutool rounds to whole ms).
inline void time_mutool(benchmark::State& state, const std::string& command) {
  const std::regex timing(" (\\d+)ms");
  for (auto _ : state) {
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
      state.SkipWithError("mutool does not run");
      return;
    }
    std::string text;
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe)) text += buffer;
    pclose(pipe);
    std::smatch found;
    if (!std::regex_search(text, found, timing)) {
      state.SkipWithError(("no timing from mutool: " + text).c_str());
      return;
    }
    state.SetIterationTime(std::max(std::stod(found[1].str()), 0.5) / 1000.0);
  }
}

}  // namespace pdf_engine::testing
