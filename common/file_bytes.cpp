/*
 * Turns the platform's result for a whole-file write into a plain return or an exception, whose
 * text names the file by shownName, not by its path.
 */
#include "common/file_bytes.h"

#include <stdexcept>
#include <string_view>

#include "platform/whole_file.h"

namespace launcher {

void writeFileBytes(const std::filesystem::path& file, const platform::Bytes& content,
                    const std::string& shownName) {
  const std::string_view bytes(reinterpret_cast<const char*>(content.data()), content.size());
  switch (platform::writeWholeFile(file, bytes)) {
    case platform::WholeFileResult::Ok:
      return;
    case platform::WholeFileResult::CannotCreate:
      throw std::runtime_error("Cannot create file \"" + shownName + "\"");
    // The throw after the switch also covers a result no case names.
    case platform::WholeFileResult::CannotWrite:
      break;
  }
  throw std::runtime_error("Cannot write file \"" + shownName + "\"");
}

}  // namespace launcher
