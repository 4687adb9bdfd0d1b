// UTF-16 text in bytes, as Windows keeps profile files that begin with a
// byte-order mark, to and from the program's UTF-8. Both directions are
// strict: an odd number of bytes, an unpaired surrogate or a text that is
// not UTF-8 gives nullopt, never a guess.
//
// Portable interface; each back end converts with its system's own
// converter (iconv on Linux, the Win32 code page functions on Windows).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

enum class ByteOrder { LittleEndian, BigEndian };

// The bytes hold no byte-order mark; the order is given.
std::optional<std::string> utf8FromUtf16(std::string_view bytes, ByteOrder order);
std::optional<std::string> utf16FromUtf8(std::string_view utf8, ByteOrder order);

}  // namespace platform
