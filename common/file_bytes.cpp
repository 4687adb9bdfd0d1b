#include "common/file_bytes.h"

#include <fstream>
#include <stdexcept>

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
