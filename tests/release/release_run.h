// The release tool run in the test's own process, as its command line would
// run it: the exit code and what it wrote to each stream.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "release/release_command.h"

namespace release_test {

struct Outcome {
  int code = 0;
  std::string out;
  std::string err;
};

inline Outcome run(const std::vector<std::string>& args) {
  std::ostringstream out;
  std::ostringstream err;
  const int code = release::runReleaseCommand(args, out, err);
  return {code, out.str(), err.str()};
}

}  // namespace release_test
