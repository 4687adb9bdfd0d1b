// CRC-32 (IEEE 802.3, as zlib computes it) of memory and of files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace launcher {

struct CrcResult {
  bool ok = false;
  std::uint32_t value = 0;
};

// CRC-32 of bytes that arrive in pieces: the same value as bufferCrc32 of
// all of them at once.
class Crc32 {
 public:
  void add(const void* data, std::size_t length);
  std::uint32_t value() const { return crc_; }

 private:
  std::uint32_t crc_ = 0;  // the CRC-32 of nothing
};

// CRC-32 of the bytes.
CrcResult bufferCrc32(const void* data, std::size_t length);
// CRC-32 of a whole file read at once (an empty file gives 0); not ok when it
// cannot be opened or read. Other processes may keep reading and writing it.
CrcResult fileCrc32(const std::string& path);

}  // namespace launcher
