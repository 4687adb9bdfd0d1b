#include "platform/posix/running_programs.h"

#include <filesystem>
#include <string>
#include <system_error>

namespace platform::posix {

bool programNamedRunning(std::string_view fileName) {
  namespace fs = std::filesystem;
  constexpr std::string_view kDeleted = " (deleted)";
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc", error)) {
    const std::string pid = entry.path().filename().string();
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code unreadable;
    std::string name = fs::read_symlink(entry.path() / "exe", unreadable).filename().string();
    if (unreadable) continue;
    if (name.ends_with(kDeleted)) name.resize(name.size() - kDeleted.size());
    if (name == fileName) return true;
  }
  return false;
}

}  // namespace platform::posix
