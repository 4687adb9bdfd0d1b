// Checksum texts: the CRC-32 of a file or buffer as 8 lower-case hexadecimal
// digits, empty when there is none. The launcher calls this value "md5" in
// its operation names, log lines and update files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/log.h"

namespace launcher {

std::string checksumText(std::uint32_t crc);
// Logs "calFileMd5:%s:%s" with the result and the path.
std::string calFileMd5(LogWriter& log, const std::string& path);
// Logs "calBufferMd5:%s" with the result; empty for no data.
std::string calBufferMd5(LogWriter& log, const void* data, std::size_t length);
// The same for a buffer that went by in pieces, of length bytes in all,
// whose CRC-32 was taken as it went (Crc32).
std::string calBufferMd5(LogWriter& log, std::uint32_t crc, std::int64_t length);

}  // namespace launcher
