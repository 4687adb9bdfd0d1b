#include "common/log_line.h"

#include "common/secret_redaction.h"
#include "common/text_controls.h"

namespace launcher {

std::string logLineText(std::string_view message) {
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
