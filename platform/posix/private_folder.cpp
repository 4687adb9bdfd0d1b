// Folders only their owner may enter or change (mode 0700), made one level
// at a time so that no new one is open to others even for a moment.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "common/paths.h"
#include "platform/posix/posix_system.h"

namespace platform::posix {

void PosixSystem::createPrivateFolders(const Text& path) {
  namespace fs = std::filesystem;
  fs::path target = launcher::toPath(path).lexically_normal();
  if (!target.has_filename() && target.has_parent_path()) target = target.parent_path();
  std::vector<fs::path> missing;
  std::error_code error;
  for (fs::path at = target; !at.empty() && !fs::exists(at, error); at = at.parent_path()) {
    missing.push_back(at);
    if (at == at.parent_path()) break;
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (::mkdir(it->c_str(), 0700) != 0 && errno != EEXIST)
      throw std::runtime_error("cannot make " + launcher::fromPath(*it) + ": " +
                               std::strerror(errno));
  }
  if (!fs::is_directory(target, error))
    throw std::runtime_error("not a folder: " + launcher::fromPath(target));
}

}  // namespace platform::posix
