// What the launcher answers to --help and --version: text for standard
// output, written before any window system is opened, so that both work
// without a display.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/build_profile.h"

namespace launcher {

// The text to print for arguments that ask for it (the first argument is
// --help, -h or --version), else nullopt: the launcher starts. program is
// the name the launcher was started by.
std::optional<std::string> programInformation(const std::vector<std::string>& arguments,
                                              const std::string& program, const Edition& edition);

}  // namespace launcher
