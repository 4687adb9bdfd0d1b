// The messages of the service's log file, without their "HH:mm:ss  " stamps.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "temp_folder.h"

namespace testing_files {

inline std::vector<std::string> logMessagesIn(const std::filesystem::path& logFile) {
  std::vector<std::string> out;
  const std::string text = readFile(logFile);
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find("\r\n", pos);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(pos, end - pos);
    out.push_back(line.size() > 10 ? line.substr(10) : line);
    pos = end + 2;
  }
  return out;
}

}  // namespace testing_files
