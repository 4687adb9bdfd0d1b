// launcher-release: the operators' release tool (release_command.h).
#include <iostream>
#include <string>
#include <vector>

#include "release/release_command.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  return release::runReleaseCommand(args, std::cout, std::cerr);
}
