// What the native system tests of both back ends share: the scratch
// folder, small file helpers, the environment for a test's length, another
// holder of a file, and the few steps each back end takes its own way
// (defined beside its own tests, in tests/unit/posix/ and tests/unit/win32/).
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/paths.h"
#include "platform/types.h"
#include "tests/unit/test_files.h"

namespace nativetest {

namespace fs = std::filesystem;
using testfiles::ScratchFolder;

inline std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void writeAll(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

inline std::vector<std::string> splitOn(const std::string& text, const std::string& separator) {
  std::vector<std::string> parts;
  std::size_t pos = 0;
  for (std::size_t end; (end = text.find(separator, pos)) != std::string::npos;
       pos = end + separator.size())
    parts.push_back(text.substr(pos, end - pos));
  parts.push_back(text.substr(pos));
  return parts;
}

// Polls a condition for at most 10 s.
template <class Condition>
bool waitFor(Condition&& condition) {
  for (int i = 0; i < 400; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return condition();
}

// Waits (bounded) for a file that another process writes.
inline bool waitForFile(const fs::path& path) {
  for (int i = 0; i < 400; ++i) {
    std::error_code error;
    if (fs::exists(path, error) && fs::file_size(path, error) > 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));  // let the writer finish
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return false;
}

inline std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(launcher::fromPath(entry.path().filename()));
  std::sort(names.begin(), names.end());
  return names;
}

inline platform::Bytes bytesOf(const std::string& text) {
  return platform::Bytes(text.begin(), text.end());
}

// ---- what each back end does its own way ----

// The process's environment variable; nullopt when it is not set.
std::optional<std::string> environmentVariable(const std::string& name);
// Sets it, or removes it with nullopt.
void setEnvironmentVariable(const std::string& name, const std::optional<std::string>& value);

// Sets an environment variable for the test's length.
class ScopedEnvironment {
 public:
  ScopedEnvironment(std::string name, const std::string& value)
      : name_(std::move(name)), old_(environmentVariable(name_)) {
    setEnvironmentVariable(name_, value);
  }
  ~ScopedEnvironment() { setEnvironmentVariable(name_, old_); }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// Something else holds the file open: another writer of the log, which
// locks it as the log does, or a reader.
class FileHolder {
 public:
  FileHolder(const fs::path& path, bool writer);
  ~FileHolder();
  FileHolder(const FileHolder&) = delete;
  FileHolder& operator=(const FileHolder&) = delete;

 private:
  std::intptr_t handle_;  // a file descriptor or a HANDLE
};

// A script in the folder that writes its first argument to out.txt beside
// it; executable: one the shell may start as a program.
fs::path writeEchoScript(const fs::path& folder, const std::string& stem, bool executable);

// What makes a save fail.
enum class Obstacle { ReadOnlyFile, ReadOnlyFolder, DiskFull };
// Whether it stops this process (an administrator writes where others may not).
bool obstacleApplies(Obstacle obstacle);

// Files of this process may not grow beyond a size while it lives: a write
// past it fails as on a full disk. Only where DiskFull applies.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(std::uint64_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  std::uint64_t oldSoft_ = 0;
  std::uint64_t oldHard_ = 0;
  void (*oldSignal_)(int) = nullptr;
};

// Removes a registry key the tests wrote, where the back end keeps the
// registry outside the scratch folder.
void removeRegistryKey(const std::string& key);

}  // namespace nativetest
