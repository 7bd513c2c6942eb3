// velk-speller: checks words from standard input with a zvelk speller
// archive. The work is done in speller-cli/; see --help.
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "speller-cli/app.h"
#include "archive-lookup.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  std::vector<std::string> args(argv + 1, argv + argc);
  return velk_speller::RunSpeller(
      args, std::cin, std::cout, std::cerr,
      velk_speller::DefaultSearchDirectories(std::getenv("VELKTRELL_PATH")));
}
