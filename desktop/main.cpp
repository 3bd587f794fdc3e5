// Folvane: the program's entry.
#include <iostream>
#include <string>
#include <vector>

#include "startup/program.hpp"
#include "startup/startup.hpp"

// The arguments are copied into owned strings, program name first. Asset table and shell function
// must be set before run receives the steps.
int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv, argv + argc);
  desktop::StartupSteps steps = desktop::default_startup_steps();
  steps.assets = &desktop::embedded_asset_table();
  steps.run_shell = desktop::run_program_shell;
  return desktop::run(steps, std::move(arguments), std::cerr);
}
