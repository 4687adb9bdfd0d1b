// Process names on Linux: the executable of every /proc/<pid>.
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "service/running_process.h"

namespace hbnhelper {
namespace {

// Returns an empty name when the link cannot be read, as for a process of another user or one that
// has just ended.
std::string executableName(const std::filesystem::path& link) {
  std::error_code error;
  const auto target = std::filesystem::read_symlink(link, error);
  if (error) return {};
  std::string name = target.filename().string();
  // An executable replaced while running reads "<name> (deleted)".
  constexpr std::string_view kDeleted = " (deleted)";
  // "service (deleted)" has 17 characters; cutting the 10 of the suffix leaves "service", so a
  // replaced executable still matches its name.
  if (name.ends_with(kDeleted)) name.resize(name.size() - kDeleted.size());
  return name;
}

}  // namespace

std::string ownProcessName() { return executableName("/proc/self/exe"); }

bool otherProcessNamed(const std::string& name) {
  const std::string self = std::to_string(::getpid());
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string pid = entry.path().filename().string();
    // /proc also holds entries such as "meminfo"; only names made of digits alone are processes.
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
    if (pid == self) continue;
    if (executableName(entry.path() / "exe") == name) return true;
  }
  return false;
}

}  // namespace hbnhelper
