// velk-speller: checks words from standard input with a zvelk speller
// archive. The work is done in speller-cli/; see --help.
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "archive-lookup.h"
#include "checked-output.h"
#include "speller-cli/app.h"

namespace {

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

int main(int argc, char** argv) {
  velk_tools::GuardStandardDescriptors();
  std::ios::sync_with_stdio(false);
  velk_tools::StandardOutput out;
  std::vector<std::string> args(argv + 1, argv + argc);
  velk_speller::SpellerEnvironment environment(
      velk_speller::DefaultSearchDirectories(std::getenv("VELKTRELL_PATH")));
  environment.home = Variable("HOME");
  environment.xdg_data_home = Variable("XDG_DATA_HOME");
  environment.xdg_cache_home = Variable("XDG_CACHE_HOME");
  return velk_speller::RunVelkSpeller(args, std::cin, out.stream(), std::cerr,
                                      environment);
}
