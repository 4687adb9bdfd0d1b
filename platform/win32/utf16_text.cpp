// UTF-16 conversions through the Win32 code page functions, which refuse
// what is not well-formed when asked to.
#include "platform/shared/utf16_text.h"

#include <windows.h>

#include <algorithm>
#include <utility>

namespace platform {
namespace {

void swapBytePairs(std::string& bytes) {
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) std::swap(bytes[i], bytes[i + 1]);
}

}  // namespace

std::optional<std::string> utf8FromUtf16(std::string_view bytes, ByteOrder order) {
  if (bytes.size() % 2 != 0) return std::nullopt;
  if (bytes.empty()) return std::string();
  std::string units(bytes);
  if (order == ByteOrder::BigEndian) swapBytePairs(units);
  std::wstring wide(units.size() / 2, L'\0');
  std::copy(units.begin(), units.end(), reinterpret_cast<char*>(wide.data()));
  const int size = static_cast<int>(wide.size());
  const int length = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), size, nullptr,
                                         0, nullptr, nullptr);
  if (length <= 0) return std::nullopt;
  std::string out(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), size, out.data(), length, nullptr,
                      nullptr);
  return out;
}

std::optional<std::string> utf16FromUtf8(std::string_view utf8, ByteOrder order) {
  if (utf8.empty()) return std::string();
  const int size = static_cast<int>(utf8.size());
  const int length =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, nullptr, 0);
  if (length <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, wide.data(), length);
  std::string out(reinterpret_cast<const char*>(wide.data()), wide.size() * 2);
  if (order == ByteOrder::BigEndian) swapBytePairs(out);
  return out;
}

}  // namespace platform
