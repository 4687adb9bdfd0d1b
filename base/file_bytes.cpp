#include "base/file_bytes.h"

#include <fstream>
#include <stdexcept>
#include <string_view>

#include "common/paths.h"
#include "platform/whole_file.h"

namespace launcher {

void writeFileBytes(const std::filesystem::path& file, const platform::Bytes& content,
                    const std::string& shownName) {
  const std::string_view bytes(reinterpret_cast<const char*>(content.data()), content.size());
  throwIfNotSaved(platform::writeWholeFile(file, bytes), shownName);
}

void throwIfNotSaved(platform::WholeFileResult result, const std::string& shownName) {
  switch (result) {
    case platform::WholeFileResult::Ok:
      return;
    case platform::WholeFileResult::CannotCreate:
      throw std::runtime_error("Cannot create file \"" + shownName + "\"");
    case platform::WholeFileResult::CannotWrite:
      break;
  }
  throw std::runtime_error("Cannot write file \"" + shownName + "\"");
}

platform::Bytes readFileBytes(const std::filesystem::path& file, std::int64_t limit) {
  std::ifstream in(file, std::ios::binary | std::ios::ate);
  if (!in) throw std::runtime_error("Cannot open file \"" + fromPath(file) + "\"");
  const std::streamoff size = in.tellg();
  if (size < 0 || size > limit)
    throw std::runtime_error("File \"" + fromPath(file) + "\" is larger than " +
                             std::to_string(limit) + " bytes");
  platform::Bytes data(static_cast<std::size_t>(size));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(data.data()), size);
  if (!in) throw std::runtime_error("Cannot read file \"" + fromPath(file) + "\"");
  return data;
}

}  // namespace launcher
