// velk-build: builds lexicons, error models and speller archives.
#include <iostream>
#include <string>
#include <vector>

#include "cli.h"
#include "progress.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return velk_build::run_velk_build(args, std::cout, std::cerr,
                                    velk_build::Progress::on_terminal());
}
