#include "common/text_controls.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace launcher {
namespace {

bool isLayoutControl(std::uint32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
         c == 0x2028 || c == 0x2029 || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// The code point of the well-formed UTF-8 sequence at the start of text and
// its length; length 0 when the bytes there are not one.
struct Utf8Char {
  std::uint32_t codePoint = 0;
  std::size_t length = 0;
};

Utf8Char utf8CharAt(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) return {lead, 1};
  std::size_t extra = 0;
  std::uint32_t cp = 0;
  if ((lead & 0xE0) == 0xC0) {
    extra = 1;
    cp = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2;
    cp = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3;
    cp = lead & 0x07;
  } else {
    return {};
  }
  if (at + extra >= text.size()) return {};
  for (std::size_t k = 1; k <= extra; ++k) {
    const auto c = static_cast<unsigned char>(text[at + k]);
    if ((c & 0xC0) != 0x80) return {};
    cp = (cp << 6) | (c & 0x3F);
  }
  static constexpr std::uint32_t kShortest[] = {0, 0x80, 0x800, 0x10000};
  if (cp < kShortest[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {};
  return {cp, extra + 1};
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
