#include "common/log_line.h"

#include <array>

#include "common/secret_redaction.h"
#include "common/text_controls.h"

namespace launcher {
namespace {

// The bytes that may start something a message must not show as it is: a
// control or DEL, the lead bytes of the UTF-8 of the C1 controls (C2), of
// the Arabic letter mark (D8) and of the line separators and direction marks
// (E2), and the "=" before a value that may be a password.
constexpr std::array<bool, 256> kNeedsALook = [] {
  std::array<bool, 256> table{};
  for (int c = 0; c < 0x20; ++c) table[c] = true;
  for (const int c : {0x7F, 0xC2, 0xD8, 0xE2, int{'='}}) table[c] = true;
  return table;
}();

// Most messages hold none of those and fit: they go as they are, without a
// pass of each rule over every character.
bool showsAsItIs(std::string_view message) {
  if (message.size() > kMaxLogMessageBytes) return false;
  for (const char c : message)
    if (kNeedsALook[static_cast<unsigned char>(c)]) return false;
  return true;
}

}  // namespace

void appendLogLineText(std::string& out, std::string_view message) {
  if (showsAsItIs(message)) {
    out += message;
    return;
  }
  out += logLineText(message);
}

std::string logLineText(std::string_view message) {
  if (showsAsItIs(message)) return std::string(message);
  const std::string shown = withSecretsHidden(message);
  std::string text = withLayoutControlsEscaped(shown);
  if (text.size() <= kMaxLogMessageBytes) return text;
  const std::size_t full = text.size();
  text = withLayoutControlsEscaped(shown, kMaxLogMessageBytes);
  text += "...[cut: " + std::to_string(full) + " bytes]";
  return text;
}

std::string olderLogName(std::string_view path) {
  const std::size_t name = path.find_last_of("\\/") + 1;  // 0 without a folder
  const std::size_t dot = path.rfind('.');
  if (dot == std::string_view::npos || dot <= name) return std::string(path) + ".old";
  return std::string(path.substr(0, dot)) + ".old" + std::string(path.substr(dot));
}

}  // namespace launcher
