// velk-lookup: looks strings up in one transducer file; see
// lookup/lookup-cli.h for the command's behaviour.
#include <iostream>
#include <string>
#include <vector>

#include "checked-output.h"
#include "lookup-cli.h"

int main(int argc, char** argv) {
  velk_tools::GuardStandardDescriptors();
  std::ios::sync_with_stdio(false);
  velk_tools::StandardOutput out;
  std::vector<std::string> args(argv + 1, argv + argc);
  return velk_tools::RunVelkLookup(args, std::cin, out.stream(), std::cerr);
}
