#include "service/leftovers.h"

#include <algorithm>
#include <string>
#include <system_error>

#include "common/paths.h"
#include "service/md5_lists.h"

namespace hbnhelper {

bool isStagingFileName(std::string_view fileName) {
  const std::size_t at = fileName.rfind(".part");
  if (at == std::string_view::npos || at == 0) return false;
  const std::string_view digits = fileName.substr(at + 5);
  return !digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos;
}

void removeLeftovers(const std::filesystem::path& workDir, ServiceLog& log) {
  namespace fs = std::filesystem;
  const auto remove = [&](const fs::path& file) {
    std::error_code error;
    if (fs::remove(file, error)) {
      // Named as clients name paths, with '/' between folders.
      std::string name = launcher::fromPath(file.lexically_relative(workDir));
      std::replace(name.begin(), name.end(), '\\', '/');
      log.log("删除残留文件" + name);
    }
  };
  for (const std::string_view suffix : {".tmp", ".zlib"}) {
    const fs::path temporary = workDir / (std::string(MD5FILE_NAME) + std::string(suffix));
    std::error_code error;
    if (fs::is_regular_file(fs::symlink_status(temporary, error))) remove(temporary);
  }
  std::error_code error;
  fs::recursive_directory_iterator it(workDir, fs::directory_options::skip_permission_denied,
                                      error);
  for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    std::error_code statusError;
    if (!it->is_regular_file(statusError) || it->is_symlink(statusError)) continue;
    if (isStagingFileName(launcher::fromPath(it->path().filename()))) remove(it->path());
  }
}

}  // namespace hbnhelper
