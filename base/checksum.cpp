#include "base/checksum.h"

#include <filesystem>
#include <system_error>

#include "common/crc_code.h"
#include "common/paths.h"
#include "common/text.h"

namespace launcher {

std::string checksumText(std::uint32_t crc) { return hex8(crc); }

std::string calFileMd5(LogWriter& log, const std::string& path) {
  std::string result;
  std::error_code ec;
  if (!path.empty() && std::filesystem::is_regular_file(toPath(path), ec)) {
    const CrcResult crc = fileCrc32(path);
    if (crc.ok) result = checksumText(crc.value);
  }
  log.writef("calFileMd5:%s:%s", result, path);
  return result;
}

std::string calBufferMd5(LogWriter& log, const void* data, std::size_t length) {
  if (data == nullptr || length == 0) return calBufferMd5(log, std::uint32_t{0}, std::int64_t{0});
  return calBufferMd5(log, bufferCrc32(data, length).value, static_cast<std::int64_t>(length));
}

std::string calBufferMd5(LogWriter& log, std::uint32_t crc, std::int64_t length) {
  const std::string result = length > 0 ? checksumText(crc) : std::string();
  log.writef("calBufferMd5:%s", result);
  return result;
}

}  // namespace launcher
