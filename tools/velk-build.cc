// velk-build: builds lexicons, error models and speller archives.
#include <iostream>
#include <string>
#include <vector>

#include "checked-output.h"
#include "cli.h"
#include "progress.h"

int main(int argc, char** argv) {
  velk_tools::GuardStandardDescriptors();
  velk_tools::StandardOutput out;
  // Leaves out the program name, so the first element, if there is one, is the first word typed
  // after it. `out` outlives the call below.
  std::vector<std::string> args(argv + 1, argv + argc);
  return velk_build::RunVelkBuild(args, std::cin, out.stream(), std::cerr,
                                  velk_build::Progress::on_terminal());
}
