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

}  // namespace launcher
