#include "platform/posix/desktop_entry.h"

#include <string_view>

#include "common/text_controls.h"

namespace platform::posix {

namespace {

// Escapes of every string value: backslash and control characters.
std::string escapeValue(std::string_view value) {
  std::string out;
  for (const char c : value) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace

// An argument holding a reserved character is enclosed in double quotes, and
// inside them '"', '`', '$' and '\' take a backslash. '%' starts a field
// code anywhere, so a literal one is doubled. The string escapes of the file
// format apply on top of that (escapeValue).
std::string desktopExecArgument(const std::string& argument) {
  constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
  std::string text;
  for (const char c : argument) {
    if (c == '%') text += '%';
    text += c;
  }
  if (!text.empty() && text.find_first_of(kReserved) == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

std::optional<std::string> desktopEntryText(const std::vector<std::string>& command,
                                            const std::string& workingDirectory,
                                            const std::string& name, const std::string& icon,
                                            const std::string& categories) {
  for (const std::string* value : {&workingDirectory, &name, &icon, &categories}) {
    if (launcher::holdsAsciiControls(*value)) return std::nullopt;
  }
  for (const std::string& argument : command) {
    if (launcher::holdsAsciiControls(argument)) return std::nullopt;
  }
  std::vector<std::string> started;
  if (!command.empty() && command.front().find('%') != std::string::npos) {
    started = {"/bin/sh", "-c", "exec \"$0\" \"$@\""};
  }
  started.insert(started.end(), command.begin(), command.end());
  std::string exec;
  for (const std::string& argument : started) {
    if (!exec.empty()) exec += ' ';
    exec += desktopExecArgument(argument);
  }
  std::string text = "[Desktop Entry]\nType=Application\n";
  text += "Name=" + escapeValue(name) + "\n";
  text += "Exec=" + escapeValue(exec) + "\n";
  if (!workingDirectory.empty()) text += "Path=" + escapeValue(workingDirectory) + "\n";
  if (!icon.empty()) text += "Icon=" + escapeValue(icon) + "\n";
  if (!categories.empty()) text += "Categories=" + escapeValue(categories) + "\n";
  text += "Terminal=false\n";
  return text;
}

}  // namespace platform::posix
