// The service program as the whole-program tests run it: a copy under a
// name of its own, and a look into the log it writes in its folder.
#pragma once

#include <filesystem>
#include <string>

#include "temp_folder.h"

namespace testing_service {

// A copy of the program under a name of its own, so that no other test or
// service counts as another copy of it.
inline std::filesystem::path privateCopy(const testing_files::TempFolder& bin) {
  const std::filesystem::path source = ZQXHELPER_PATH;
  const std::string name = "zqxhelper-" + bin.path().filename().string().substr(15);
  const auto program = bin.path() / (name + source.extension().string());
  std::filesystem::copy_file(source, program);
  return program;
}

// Whether the service's log in folder holds text.
inline bool logHolds(const std::filesystem::path& folder, const std::string& text) {
  return testing_files::readFile(folder / "debugLog.txt").find(text) != std::string::npos;
}

}  // namespace testing_service
