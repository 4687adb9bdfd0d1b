// Conversions between the program's UTF-8 texts and the UTF-16 strings of
// the Win32 API.
#pragma once

#include <string>
#include <string_view>

namespace platform::win32 {

std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

}  // namespace platform::win32
