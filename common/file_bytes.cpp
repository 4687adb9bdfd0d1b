#include "common/file_bytes.h"

#include <fstream>
#include <stdexcept>

#include "common/paths.h"

namespace launcher {

void writeFileBytes(const std::filesystem::path& file, const platform::Bytes& content,
                    const std::string& shownName) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("Cannot create file \"" + shownName + "\"");
  out.write(reinterpret_cast<const char*>(content.data()),
            static_cast<std::streamsize>(content.size()));
  out.close();
  if (!out) throw std::runtime_error("Cannot write file \"" + shownName + "\"");
}

}  // namespace launcher

namespace launcher {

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
