#pragma once
// What the rounds note of each command they run: the first sentence one answered with, whether
// one failed without a sentence, and the slowest command with its time (a command that runs far
// past the library's budgets counts as a hang).

#include <chrono>
#include <string>

#include "engine/engine_error.hpp"

namespace pdf_engine {

struct CommandLog {
  std::string refusal;       // the first sentence a command answered with
  bool unexplained = false;  // a command failed with an empty sentence
  std::string slowest;       // the command that took longest
  std::chrono::milliseconds slowest_time{0};
  std::string times;         // each command's time, "name:ms,..." in the order they ran

  // Runs `command` (returning an EngineResult), notes its time and sentence, and returns its answer.
  template <class Command>
  auto run(const char* name, Command&& command) {
    const auto started = std::chrono::steady_clock::now();
    auto answer = command();
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    times += (times.empty() ? "" : ",") + std::string(name) + ":" + std::to_string(took.count());
    if (took >= slowest_time) {
      slowest_time = took;
      slowest = name;
    }
    if (!answer) {
      const std::string sentence = error_text(answer.error());
      if (sentence.empty()) unexplained = true;
      if (refusal.empty()) refusal = sentence;
    }
    return answer;
  }
};

}  // namespace pdf_engine
