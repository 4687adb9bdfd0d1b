// Small file helpers for tests: the one scratch folder of a test, whole-file
// reads and writes, and the log's messages without their time stamps.
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "common/paths.h"

namespace testfiles {

// Removes a folder with everything in it; false when something stayed. (The
// library's remove_all was seen to spin without end under Wine on a folder
// that another process was still leaving.)
inline bool removeTree(const std::filesystem::path& path) {
  std::error_code error;
  for (std::filesystem::directory_iterator entry(path, error), end; !error && entry != end;
       entry.increment(error)) {
    if (entry->is_directory(error) && !entry->is_symlink(error))
      removeTree(entry->path());
    else
      std::filesystem::remove(entry->path(), error);
  }
  std::filesystem::remove(path, error);
  std::error_code gone;
  return !std::filesystem::exists(std::filesystem::symlink_status(path, gone));
}

// A fresh folder of a test's own under the system's temporary folder, named
// after what uses it, removed with everything in it at the end. A process
// started in it may still be ending then, so the removal is tried for up to
// 20 s.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& purpose = "test") {
    static std::atomic<unsigned> counter{0};
    std::random_device random;
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::filesystem::path candidate =
          base /
          ("kestro-" + purpose + "-" + std::to_string(random()) + "-" + std::to_string(counter++));
      if (std::filesystem::create_directory(candidate)) {
        path_ = std::move(candidate);
        return;
      }
    }
    throw std::runtime_error("cannot create a scratch folder under " + base.string());
  }
  ~ScratchFolder() {
    for (int i = 0; i < 800 && !removeTree(path_); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
  // As the program spells folders: UTF-8 with a trailing separator.
  std::string text() const { return launcher::fromPath(path_ / ""); }

 private:
  std::filesystem::path path_;
};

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
