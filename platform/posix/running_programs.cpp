#include "platform/posix/running_programs.h"

#include <signal.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

namespace platform::posix {

namespace {

// Calls found(pid, executable path) for every process whose executable can
// be read, until it returns true.
template <class Found>
void eachProcessExecutable(Found&& found) {
  namespace fs = std::filesystem;
  constexpr std::string_view kDeleted = " (deleted)";
  // Processes come and go while /proc is read: every step takes its error
  // as a value, and a listing cut short ends the search, never the caller.
  std::error_code error;
  for (fs::directory_iterator it("/proc", error), end; !error && it != end; it.increment(error)) {
    const fs::directory_entry& entry = *it;
    const std::string pid = entry.path().filename().string();
    if (pid.empty() || pid.size() > 9 || pid.find_first_not_of("0123456789") != std::string::npos)
      continue;
    std::error_code unreadable;
    std::string exe = fs::read_symlink(entry.path() / "exe", unreadable).string();
    if (unreadable) continue;
    if (exe.ends_with(kDeleted)) exe.resize(exe.size() - kDeleted.size());
    if (found(static_cast<std::uint32_t>(std::stoul(pid)), exe)) return;
  }
}

}  // namespace

bool programNamedRunning(std::string_view fileName) {
  bool running = false;
  eachProcessExecutable([&](std::uint32_t, const std::string& exe) {
    running = std::filesystem::path(exe).filename().string() == fileName;
    return running;
  });
  return running;
}

std::vector<std::uint32_t> processesOfExecutable(std::string_view path) {
  std::vector<std::uint32_t> ids;
  eachProcessExecutable([&](std::uint32_t pid, const std::string& exe) {
    if (exe == path) ids.push_back(pid);
    return false;
  });
  return ids;
}

bool processAlive(std::uint32_t processId) {
  if (processId == 0 || processId > static_cast<std::uint32_t>(INT32_MAX)) return false;
  return ::kill(static_cast<pid_t>(processId), 0) == 0 || errno == EPERM;
}

}  // namespace platform::posix
