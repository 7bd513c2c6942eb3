// velk-speller: checks words from standard input with a zvelk speller
// archive. The work is done in speller-cli/; see --help.
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "archive-lookup.h"
#include "checked-output.h"
#include "speller-cli/app.h"

int main(int argc, char** argv) {
  velk_tools::GuardStandardDescriptors();
  std::ios::sync_with_stdio(false);
  velk_tools::StandardOutput out;
  std::vector<std::string> args(argv + 1, argv + argc);
  return velk_speller::RunVelkSpeller(
      args, std::cin, out.stream(), std::cerr,
      velk_speller::DefaultSearchDirectories(std::getenv("VELKTRELL_PATH")));
}
