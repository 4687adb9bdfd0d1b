#include "common/crc_code.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <new>
#include <vector>

#include "common/paths.h"

namespace launcher {
namespace {

std::uint32_t crcOf(const unsigned char* data, std::size_t length) {
  Crc32 crc;
  crc.add(data, length);
  return crc.value();
}

}  // namespace

void Crc32::add(const void* data, std::size_t length) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  uLong crc = crc_;
  // zlib takes lengths as uInt; feed large buffers in slices.
  while (length > 0) {
    const auto slice =
        static_cast<uInt>(std::min<std::size_t>(length, std::numeric_limits<uInt>::max() / 2));
    crc = crc32(crc, bytes, slice);
    bytes += slice;
    length -= slice;
  }
  crc_ = static_cast<std::uint32_t>(crc);
}

CrcResult bufferCrc32(const void* data, std::size_t length) {
  // Computed in place: a private copy of the bytes would give the same value
  // at the cost of a second buffer as large as the download.
  return {true, crcOf(static_cast<const unsigned char*>(data), length)};
}

CrcResult fileCrc32(const std::string& path) {
  std::ifstream in(toPath(path), std::ios::binary);
  if (!in) return {};
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size < 0) return {};
  in.seekg(0, std::ios::beg);
  if (size == 0) return {true, crcOf(nullptr, 0)};
  std::vector<unsigned char> buffer;
  try {
    buffer.resize(static_cast<std::size_t>(size));
  } catch (const std::bad_alloc&) {
    return {};
  }
  if (!in.read(reinterpret_cast<char*>(buffer.data()), size)) return {};
  return {true, crcOf(buffer.data(), buffer.size())};
}

}  // namespace launcher
