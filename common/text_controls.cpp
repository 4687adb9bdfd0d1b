/*
 * Finds, drops or escapes the characters that steer a text's layout. forEachChar cuts the text
 * into characters with utf8CharAt and marks the controls; the two rewriting functions differ in
 * what they do with a marked piece. holdsAsciiControls looks at single bytes and needs no
 * decoding.
 */
#include "common/text_controls.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "common/utf8.h"

namespace launcher {
namespace {

bool isLayoutControl(std::uint32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
         c == 0x2028 || c == 0x2029 || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

std::string escaped(std::uint32_t c) {
  switch (c) {
    case '\r':
      return "\\r";
    case '\n':
      return "\\n";
    case '\t':
      return "\\t";
    default:
      break;
  }
  char buf[12];
  std::snprintf(buf, sizeof buf, c < 0x80 ? "\\x%02x" : "\\u%04x", static_cast<unsigned>(c));
  return buf;
}

// Calls take(piece, control, code point) for each character (or stray byte)
// in order, until take returns false.
template <class Take>
void forEachChar(std::string_view text, Take take) {
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Char c = utf8CharAt(text, i);
    // An undecodable byte is a piece of its own and never a control; the length of 1 keeps the
    // loop moving.
    const std::size_t length = c.length == 0 ? 1 : c.length;
    if (!take(text.substr(i, length), c.length != 0 && isLayoutControl(c.codePoint), c.codePoint))
      return;
    i += length;
  }
}

}  // namespace

std::string withoutLayoutControls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  forEachChar(text, [&out](std::string_view piece, bool control, std::uint32_t) {
    if (!control) out.append(piece);
    return true;
  });
  return out;
}

std::string withLayoutControlsEscaped(std::string_view text, std::size_t maxBytes) {
  std::string out;
  out.reserve(std::min(text.size(), maxBytes));
  forEachChar(text, [&](std::string_view piece, bool control, std::uint32_t codePoint) {
    const std::string escape = control ? escaped(codePoint) : std::string();
    const std::string_view written = control ? std::string_view(escape) : piece;
    // out never exceeds maxBytes, so the subtraction cannot wrap. With 3 bytes left, the four
    // bytes of \x1b are left out whole and the walk ends.
    if (written.size() > maxBytes - out.size()) return false;
    out.append(written);
    return true;
  });
  return out;
}

bool holdsAsciiControls(std::string_view text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
  return false;
}

}  // namespace launcher
