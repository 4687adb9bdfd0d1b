// Small file helpers for tests: whole-file reads and writes, and the log's
// messages without their time stamps.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/paths.h"

namespace testfiles {

inline std::string read(const std::string& path) {
  std::ifstream in(launcher::toPath(path), std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void write(const std::string& path, const std::string& content) {
  std::ofstream(launcher::toPath(path), std::ios::binary) << content;
}

// The messages of a log file: each CR LF line with its 19-character time
// stamp and blank removed.
inline std::vector<std::string> logMessages(const std::string& path) {
  std::vector<std::string> out;
  const std::string text = read(path);
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find("\r\n", pos);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(pos, end - pos);
    out.push_back(line.size() >= 20 ? line.substr(20) : line);
    pos = end + 2;
  }
  return out;
}

}  // namespace testfiles
