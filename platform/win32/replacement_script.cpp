#include "platform/win32/replacement_script.h"

namespace platform::win32 {

// Changes to the classic script's lines:
// - The launcher's other processes are ended by the ids that the launcher
//   gathered from their image paths (%9), never by file name: TASKKILL /im
//   ends every program of that name, whatever its folder and letter case.
// - The new build is copied beside the executable under a temporary name
//   and moved over it in one step; each step's result is checked. A failed
//   step leaves the executable as it was (a locked file refuses the move;
//   a read-only one is left alone before anything is copied, as its owner
//   asked and as not every system refuses to move over it), keeps the download, logs which step
//   failed, starts the old build once when a start was asked for, and ends.
std::string win32ReplacementScript(bool restart) {
  constexpr std::string_view kStars = "echo ************************************************ >>%1";
  std::string script;
  const auto line = [&script](std::string_view text) { script.append(text).append("\r\n"); };
  const auto startExe = [&line] {
    line("echo \"start exe\" >>%1");
    line("start \"\" %5");
  };
  line(kStars);
  line("TASKKILL /f /PID %2 >>%1 2>&1");
  line("for %%p in (%~9) do TASKKILL /f /PID %%p >>%1 2>&1");
  line("echo \"start copy file\" >>%1");
  line("for %%a in (%5) do set \"attributes=%%~aa\"");
  line("if \"%attributes:~1,1%\"==\"r\" goto readonly");
  line("copy /Y %4 \"%~5.update\" >>%1 2>&1");
  line("if errorlevel 1 goto copyfailed");
  line("move /Y \"%~5.update\" %5 >>%1 2>&1");
  line("if errorlevel 1 goto movefailed");
  line("echo \"end copy file\" >>%1");
  if (restart) startExe();
  line("del /q %4");
  line(kStars);
  line("del /q %6aa_*.%7.kestro.tmp");
  line("goto :eof");
  line(":readonly");
  line(
      "echo \"replacement failed: the executable is read-only; the executable is unchanged\" >>%1");
  line("goto failed");
  line(":copyfailed");
  line("echo \"replacement failed: copy file; the executable is unchanged\" >>%1");
  line("goto failed");
  line(":movefailed");
  line("echo \"replacement failed: move into place; the executable is unchanged\" >>%1");
  line(":failed");
  line("del /q \"%~5.update\" >nul 2>&1");
  if (restart) startExe();
  line(kStars);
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
