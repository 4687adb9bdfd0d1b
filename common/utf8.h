// Reading UTF-8 a character at a time: the one decoder behind the checks,
// escapes and cuts of the launcher's texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace launcher {

// The code point of the well-formed UTF-8 sequence at byte `at` of text and
// its length in bytes; length 0 when the bytes there are not one (a stray
// continuation byte, a sequence cut short, an overlong form, a surrogate, a
// value beyond U+10FFFF). at must lie inside text.
struct Utf8Char {
  std::uint32_t codePoint = 0;
  std::size_t length = 0;
};
Utf8Char utf8CharAt(std::string_view text, std::size_t at);

}  // namespace launcher
