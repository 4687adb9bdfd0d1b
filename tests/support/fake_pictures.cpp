/*
 * Recognises picture formats by their leading bytes, reads sizes out of the headers, and writes
 * minimal headers. The readers and writers mirror each other: what pngHeader(), bmpHeader() or
 * gifHeader() builds for a positive size in range gives the same size back from the matching
 * reader. Each size reader asks pictureFormat() first and then checks the length, since a matching
 * signature alone does not prove that the size fields are present.
 */
#include "tests/support/fake_pictures.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <span>

namespace fake {
namespace {

constexpr std::array<std::uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

bool startsWith(const platform::Bytes& data, std::span<const std::uint8_t> prefix) {
  // The length test must come first, or std::equal would read past the end of short data.
  return data.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), data.begin());
}

bool startsWith(const platform::Bytes& data, std::initializer_list<std::uint8_t> prefix) {
  return startsWith(data, std::span<const std::uint8_t>(prefix.begin(), prefix.size()));
}

// The caller makes sure that at + 3 is inside the data. Each byte is widened to unsigned before
// the shift, so a high top byte cannot run into the sign bit of an int.
std::uint32_t bigEndian32(const platform::Bytes& data, std::size_t at) {
  return (std::uint32_t{data[at]} << 24) | (std::uint32_t{data[at + 1]} << 16) |
         (std::uint32_t{data[at + 2]} << 8) | std::uint32_t{data[at + 3]};
}

// Signed, unlike the PNG reader, because a BMP height may be negative to mark rows stored from the
// top down.
std::int32_t littleEndian32(const platform::Bytes& data, std::size_t at) {
  return static_cast<std::int32_t>(std::uint32_t{data[at]} | (std::uint32_t{data[at + 1]} << 8) |
                                   (std::uint32_t{data[at + 2]} << 16) |
                                   (std::uint32_t{data[at + 3]} << 24));
}

// Highest byte first: 1199 (0x4AF) becomes 00 00 04 AF. The little-endian twin below writes AF 04
// 00 00.
void putBigEndian32(platform::Bytes& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void putLittleEndian32(platform::Bytes& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8)
    out.push_back(static_cast<std::uint8_t>(value >> shift));
}

}  // namespace

PictureFormat pictureFormat(const platform::Bytes& picture) {
  if (startsWith(picture, kPngSignature)) return PictureFormat::Png;
  // Two bytes are enough here, so any data starting with "BM" counts as a BMP.
  if (startsWith(picture, {'B', 'M'})) return PictureFormat::Bmp;
  if (startsWith(picture, {'G', 'I', 'F', '8'})) return PictureFormat::Gif;
  if (startsWith(picture, {0xFF, 0xD8, 0xFF})) return PictureFormat::Jpeg;
  return PictureFormat::Unknown;
}

std::optional<platform::Size> pngSize(const platform::Bytes& picture) {
  // signature (8), chunk length (4), "IHDR" (4), width (4), height (4)
  if (pictureFormat(picture) != PictureFormat::Png || picture.size() < 24) return std::nullopt;
  if (picture[12] != 'I' || picture[13] != 'H' || picture[14] != 'D' || picture[15] != 'R')
    return std::nullopt;
  const std::uint32_t width = bigEndian32(picture, 16);
  const std::uint32_t height = bigEndian32(picture, 20);
  // The upper bound keeps the casts to int below from turning negative.
  if (width == 0 || height == 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF) return std::nullopt;
  return platform::Size{static_cast<int>(width), static_cast<int>(height)};
}

std::optional<platform::Size> bmpSize(const platform::Bytes& picture) {
  // file header (14), info header size (4), width (4), height (4)
  if (pictureFormat(picture) != PictureFormat::Bmp || picture.size() < 26) return std::nullopt;
  const std::int32_t width = littleEndian32(picture, 18);
  const std::int32_t height = littleEndian32(picture, 22);
  // A negative height passes on purpose: -240 is reported as 240. A negative width has no such
  // meaning and is refused.
  if (width <= 0 || height == 0) return std::nullopt;
  return platform::Size{width, std::abs(height)};
}

platform::Bytes pngHeader(int width, int height) {
  platform::Bytes out(kPngSignature.begin(), kPngSignature.end());
  // The chunk length counts only the data: width (4), height (4) and the five bytes after them.
  putBigEndian32(out, 13);
  for (char c : {'I', 'H', 'D', 'R'}) out.push_back(static_cast<std::uint8_t>(c));
  putBigEndian32(out, static_cast<std::uint32_t>(width));
  putBigEndian32(out, static_cast<std::uint32_t>(height));
  for (std::uint8_t b : {8, 6, 0, 0, 0}) out.push_back(b);  // 8-bit RGBA
  putBigEndian32(out, 0);                                   // CRC: the fake does not check it
  return out;
}

platform::Bytes bmpHeader(int width, int height) {
  platform::Bytes out = {'B', 'M'};
  putLittleEndian32(out, 54);  // file size (header only)
  putLittleEndian32(out, 0);
  putLittleEndian32(out, 54);  // pixel data offset
  putLittleEndian32(out, 40);  // info header size
  putLittleEndian32(out, static_cast<std::uint32_t>(width));
  putLittleEndian32(out, static_cast<std::uint32_t>(height));
  for (std::uint8_t b : {1, 0, 32, 0}) out.push_back(b);  // planes, bits per pixel
  // 30 bytes are written so far; the zeros fill the rest of the 14-byte file header and 40-byte
  // info header, which matches the offset of 54 stored above.
  out.resize(54, 0);
  return out;
}

std::optional<platform::Size> gifSize(const platform::Bytes& picture) {
  // "GIF87a" or "GIF89a" (6), width (2), height (2), little-endian
  if (pictureFormat(picture) != PictureFormat::Gif || picture.size() < 10) return std::nullopt;
  // The bytes 2C 01 give 0x2C + 0x01 * 256 = 300. A zero size is returned as it stands, unlike in
  // the PNG and BMP readers.
  return platform::Size{picture[6] | (picture[7] << 8), picture[8] | (picture[9] << 8)};
}

platform::Bytes gifHeader(int width, int height) {
  platform::Bytes out = {'G', 'I', 'F', '8', '9', 'a'};
  // The fields hold 16 bits, so sizes above 65535 lose their upper bits.
  for (const int value : {width, height}) {
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
  }
  out.insert(out.end(), {0x00, 0x00, 0x00, 0x3B});  // no colour table, trailer
  return out;
}

}  // namespace fake
