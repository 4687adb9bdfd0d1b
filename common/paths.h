// Conversions between the program's UTF-8 texts and std::filesystem paths.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace launcher {

inline std::filesystem::path toPath(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string fromPath(const std::filesystem::path& path) {
  const std::u8string s = path.u8string();
  return std::string(s.begin(), s.end());
}

}  // namespace launcher
