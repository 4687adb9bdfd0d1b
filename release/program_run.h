// Running another program for the release tool (osslsigncode): found on the
// PATH by name, started with its arguments as they are (no shell reads
// them), its standard output and error collected.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace release {

struct ProgramResult {
  int exitCode = -1;   // -1 when it ended by a signal
  std::string output;  // standard output and error, interleaved
};

// The program's full path on the PATH, or nullopt when there is none.
std::optional<std::string> findProgram(const std::string& name);

// Runs program (a full path) with arguments and waits for it. Throws
// ReleaseError when it cannot be started.
ProgramResult runProgram(const std::string& program, const std::vector<std::string>& arguments);

}  // namespace release
