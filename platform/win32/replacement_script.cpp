/*
 * Builds, as plain text, a batch script that ends a process and copies a file over its executable,
 * and the cmd.exe command line for running a script. The script knows its inputs only as %1 to %7,
 * so the arguments given to batchCommandLine must follow that order. Each of them passes through
 * cmdQuoted, and one refusal there refuses the whole line.
 */
#include "platform/win32/replacement_script.h"

namespace platform::win32 {

std::string win32ReplacementScript(bool restart) {
  constexpr std::string_view kStars = "echo ************************************************ >>%1";
  std::string script;
  const auto line = [&script](std::string_view text) { script.append(text).append("\r\n"); };
  line(kStars);
  line("TASKKILL /f /PID %2 >>%1 2>&1");
  line("TASKKILL /f /im %3 >>%1 2>&1");
  line("TASKKILL /f /im %3 >>%1 2>&1");
  line("echo \"start copy file\" >>%1");
  line("copy /Y %4 %5 >>%1 2>&1");
  line("echo \"end copy file\" >>%1");
  if (restart) {
    line("echo \"start exe\" >>%1");
    // start takes its first quoted argument as a window title, so the empty pair keeps a quoted
    // path from being read as one.
    line("start \"\" %5");
  }
  line("del /q %4");
  line(kStars);
  line("del /q %6aa_*.%7.kestro.tmp");
  return script;
}

std::optional<std::string> cmdQuoted(std::string_view text) {
  // The explicit length 4 keeps the NUL in the set; without it the view would end before the NUL.
  if (text.find_first_of(std::string_view("\"\r\n\0", 4)) != std::string_view::npos)
    return std::nullopt;
  std::string out = "\"";
  for (const char c : text) {
    if (c == '%')
      out += "%%cd:~,%";
    else
      out += c;
  }
  return out + "\"";
}

std::optional<std::string> batchCommandLine(std::string_view scriptPath,
                                            const std::vector<std::string>& arguments) {
  std::optional<std::string> script = cmdQuoted(scriptPath);
  if (!script) return std::nullopt;
  std::string line = "cmd.exe /d /v:off /s /c \"" + *script + " ";
  for (const std::string& argument : arguments) {
    const std::optional<std::string> quoted = cmdQuoted(argument);
    if (!quoted) return std::nullopt;
    line += " " + *quoted;
  }
  return line + "\"";
}

}  // namespace platform::win32
