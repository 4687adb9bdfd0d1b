// A C stdio file that closes itself, opened by a path of this system's kind
// (wide on Windows, so that any name opens).
#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace hbnhelper {

struct CFileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using CFile = std::unique_ptr<std::FILE, CFileCloser>;

// mode as fopen takes it ("rb", "ab" ...); empty on failure.
inline CFile openCFile(const std::filesystem::path& path, const char* mode) {
#ifdef _WIN32
  const std::string narrowMode(mode);
  const std::wstring wideMode(narrowMode.begin(), narrowMode.end());
  return CFile(_wfopen(path.c_str(), wideMode.c_str()));
#else
  return CFile(std::fopen(path.c_str(), mode));
#endif
}

}  // namespace hbnhelper
