/*
 * Checks a profile file's size and the text of entries before the file is used.
 */
#include "platform/shared/profile_guard.h"

#include <filesystem>

#include "common/paths.h"
#include "common/text_controls.h"

namespace platform {

bool profileFileTooLarge(const std::string& file) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(launcher::toPath(file), error);
  // A size that cannot be determined, as for a missing file, gives false; exactly 1048576 bytes
  // still passes.
  return !error && size > kMaxProfileFileBytes;
}

bool profileEntriesWritable(std::string_view section,
                            const std::vector<std::pair<std::string, std::string>>& values) {
  if (section.empty() || launcher::holdsAsciiControls(section) ||
      section.find(']') != std::string_view::npos)
    return false;
  for (const auto& [key, value] : values) {
    // A key starting with one of these characters would read back as a section header or comment.
    // Empty values pass.
    if (key.empty() || launcher::holdsAsciiControls(key) || key.find('=') != std::string::npos ||
        key.front() == '[' || key.front() == ';' || key.front() == '#' ||
        launcher::holdsAsciiControls(value))
      return false;
  }
  return true;
}

}  // namespace platform
