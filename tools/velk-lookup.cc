// velk-lookup: looks strings up in one transducer file; see
// velk-lookup-cli.h for the command's behaviour.
#include <cstdio>

#include "velk-lookup-cli.h"

int main(int argc, char** argv) {
  return velk_tools::velk_lookup_main(argc, argv, stdin, stdout, stderr);
}
