#include "service/own_files.h"

#include <string>
#include <system_error>

#include "common/log_line.h"
#include "common/paths.h"
#include "common/text.h"
#include "service/md5_lists.h"
#include "service/service_log.h"

namespace hbnhelper {

bool isServiceFile(const std::filesystem::path& workDir, const std::filesystem::path& file) {
  const std::string list(MD5FILE_NAME);
  const std::string own[] = {std::string(kLogFileName),
                             launcher::olderLogName(kLogFileName),
                             list,
                             list + ".tmp",
                             list + ".zlib",
                             list + ".txt"};
  const std::filesystem::path relative = file.lexically_relative(workDir);
  const bool directlyInside = std::distance(relative.begin(), relative.end()) == 1;
  std::error_code error;
  const bool exists = std::filesystem::exists(file, error);
  for (const auto& name : own) {
    if (directlyInside && launcher::equalsIgnoreCase(launcher::fromPath(relative), name)) {
      return true;
    }
    // Another spelling of the same file (a short name, a link).
    if (exists && std::filesystem::equivalent(file, workDir / name, error)) return true;
  }
  return false;
}

}  // namespace hbnhelper
