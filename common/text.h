// Small text helpers used across the core (texts are UTF-8).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace launcher {

std::string asciiLower(std::string_view text);
std::string asciiUpper(std::string_view text);
bool equalsIgnoreCase(std::string_view a, std::string_view b);

// An http or https address (letter case of the scheme ignored) with
// something after the scheme. Only such addresses from settings, answers
// and pages reach the browser, an HTTP client or another program.
bool isWebAddress(std::string_view text);
// Position of needle in haystack comparing ASCII letters without case; npos.
std::size_t findIgnoreCase(std::string_view haystack, std::string_view needle,
                           std::size_t from = 0);
// Replaces every occurrence, ASCII case ignored; replaced text is not searched again.
std::string replaceAllIgnoreCase(std::string_view text, std::string_view from, std::string_view to);
std::string trim(std::string_view text);
bool startsWith(std::string_view text, std::string_view prefix);
bool endsWith(std::string_view text, std::string_view suffix);
// Length of a UTF-8 text in UTF-16 code units (what Windows counts).
std::size_t utf16Length(std::string_view utf8);
// The part of a path after its last '\' or '/'; the folder part keeps the separator.
std::string fileNameOf(std::string_view path);
std::string folderOf(std::string_view path);
// Eight lower-case hexadecimal digits.
std::string hex8(unsigned long value);

}  // namespace launcher

namespace launcher {
// True when the bytes are well-formed UTF-8.
bool isValidUtf8(std::string_view bytes);
// Bytes of a hexadecimal text (blanks and line breaks ignored); empty when
// the text is not hexadecimal or has an odd number of digits.
std::vector<unsigned char> hexBytes(std::string_view hex);
}  // namespace launcher
