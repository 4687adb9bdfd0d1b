/*
 * Works on texts as plain bytes: case folding touches the ASCII letters alone, so multi-byte UTF-8
 * characters pass through unchanged. equalsIgnoreCase underlies both the scheme check and
 * findIgnoreCase, which in turn drives the replacement. No state is kept between calls. Only
 * isValidUtf8 decodes characters, and it leaves that to utf8CharAt.
 */
#include "common/text.h"

#include <cstdint>
#include <cstdio>

#include "common/utf8.h"

namespace launcher {
namespace {
char lowerChar(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char upperChar(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
}  // namespace

std::string asciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = lowerChar(c);
  return out;
}

std::string asciiUpper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = upperChar(c);
  return out;
}

bool isWebAddress(std::string_view text) {
  for (const std::string_view scheme : {"http://", "https://"})
    if (text.size() > scheme.size() && equalsIgnoreCase(text.substr(0, scheme.size()), scheme))
      return true;
  return false;
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lowerChar(a[i]) != lowerChar(b[i])) return false;
  return true;
}

std::size_t findIgnoreCase(std::string_view haystack, std::string_view needle, std::size_t from) {
  // An empty needle is found at from itself, up to and including the end of the haystack.
  if (needle.empty()) return from <= haystack.size() ? from : std::string_view::npos;
  for (std::size_t i = from; i + needle.size() <= haystack.size(); ++i)
    if (equalsIgnoreCase(haystack.substr(i, needle.size()), needle)) return i;
  return std::string_view::npos;
}

std::string replaceAllIgnoreCase(std::string_view text, std::string_view from,
                                 std::string_view to) {
  // An empty from would match at every position without moving pos, and the loop would not end.
  if (from.empty()) return std::string(text);
  std::string out;
  std::size_t pos = 0;
  for (;;) {
    const std::size_t hit = findIgnoreCase(text, from, pos);
    if (hit == std::string_view::npos) break;
    out.append(text.substr(pos, hit - pos));
    out.append(to);
    // Going on behind the match keeps the inserted text out of the search: "x" to "xx" in "aXb"
    // gives "axxb" and stops.
    pos = hit + from.size();
  }
  out.append(text.substr(pos));
  return out;
}

std::string trim(std::string_view text) {
  std::size_t b = 0, e = text.size();
  while (b < e && isBlank(text[b])) ++b;
  while (e > b && isBlank(text[e - 1])) --e;
  return std::string(text.substr(b, e - b));
}

bool startsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool endsWith(std::string_view text, std::string_view suffix) {
  // The size test has to come first: for a longer suffix the subtraction would wrap and substr
  // would throw.
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Counts lead bytes without checking that the text is well formed: C3 A9 gives 1, F0 9F 98 80
// gives 2.
std::size_t utf16Length(std::string_view utf8) {
  std::size_t units = 0;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if ((c & 0xC0) == 0x80) continue;  // continuation byte
    units += (c >= 0xF0) ? 2 : 1;      // four-byte sequences need a surrogate pair
  }
  return units;
}

std::string fileNameOf(std::string_view path) {
  const std::size_t cut = path.find_last_of("\\/");
  return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

std::string folderOf(std::string_view path) {
  const std::size_t cut = path.find_last_of("\\/");
  return cut == std::string_view::npos ? std::string() : std::string(path.substr(0, cut + 1));
}

std::string hex8(unsigned long value) {
  char buf[16];
  // The mask keeps the result at eight digits where unsigned long has 64 bits.
  std::snprintf(buf, sizeof buf, "%08lx", value & 0xFFFFFFFFUL);
  return buf;
}

}  // namespace launcher

namespace launcher {
bool isValidUtf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const Utf8Char c = utf8CharAt(bytes, i);
    if (c.length == 0) return false;
    i += c.length;
  }
  return true;
}
}  // namespace launcher

namespace launcher {
std::vector<unsigned char> hexBytes(std::string_view hex) {
  std::vector<unsigned char> out;
  // The first digit of a pair, or -1 between pairs. For "4A" the 4 waits here, then 4 * 16 + 10
  // gives 74.
  int high = -1;
  for (const char c : hex) {
    int v;
    if (c >= '0' && c <= '9')
      v = c - '0';
    else if (c >= 'a' && c <= 'f')
      v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      v = c - 'A' + 10;
    else if (c == ' ' || c == '\r' || c == '\n' || c == '\t')
      continue;
    else
      return {};
    if (high < 0) {
      high = v;
    } else {
      out.push_back(static_cast<unsigned char>(high * 16 + v));
      high = -1;
    }
  }
  if (high >= 0) return {};
  return out;
}
}  // namespace launcher
