/*
 * Assembles the batch text line by line without touching the disk; whether the home folder exists
 * is told by the caller. A path is checked for quotes, has its percent signs doubled and is
 * encoded before it is placed between quotes. A path that fails leaves its step out with a reason
 * in omitted, except the script's own path, which has a substitute.
 */
#include "platform/win32/cache_script.h"

#include <algorithm>
#include <cctype>

namespace platform::win32 {
namespace {

std::string doublePercents(std::string_view text) {
  std::string out;
  for (const char c : text) {
    out += c;
    if (c == '%') out += '%';
  }
  return out;
}

// True for an empty text too, which is how an unset home folder is caught.
bool blank(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](unsigned char c) { return c == ' ' || c == '\t'; });
}

std::string withoutTrailingSeparators(std::string text) {
  while (text.size() > 1 && (text.back() == '\\' || text.back() == '/')) text.pop_back();
  return text;
}

}  // namespace

// Slashes are unified and trailing ones trimmed before comparing, so "C:/" is tested as "C:". For
// "\\srv\share" the separator after the server is at index 5 and none follows, so it is a root;
// "\\srv\share\home" has another and is not.
bool isWindowsRootFolder(std::string_view path) {
  std::string p(path);
  std::replace(p.begin(), p.end(), '/', '\\');
  while (p.size() > 1 && p.back() == '\\' && !(p.size() == 2 && p[0] == '\\')) p.pop_back();
  if (p.empty() || p == "\\" || p == "\\\\") return true;
  if (p.size() == 2 && p[1] == ':' && std::isalpha(static_cast<unsigned char>(p[0]))) return true;
  if (p.starts_with("\\\\")) {
    // \\server\share is the root of the share.
    const std::size_t server = p.find('\\', 2);
    return server == std::string::npos || p.find('\\', server + 1) == std::string::npos;
  }
  return false;
}

BatchCacheScript win32CacheScript(const BatchCacheScriptInput& input,
                                  const CodePageEncoder& encode) {
  BatchCacheScript script;
  const auto line = [&script](std::string_view text) { script.content.append(text) += "\r\n"; };

  if (input.browserCache) {
    if (const std::optional<std::string> drive = encode(doublePercents(input.systemDrive));
        drive && input.systemDrive.find('"') == std::string::npos)
      line("cd /d \"" + *drive + "\"");
    else
      script.omitted.push_back("cd to the system drive (" + input.systemDrive +
                               "): it cannot be written in the script");
    // Written even when the cd line was left out.
    line("RunDll32.exe InetCpl.cpl,ClearMyTracksByProcess 8 ");
  }

  if (input.flashObjects) {
    // Trimmed so that adding "\*.sol" gives one separator: "D:\home\" leads to "D:\home\*.sol".
    const std::string home = withoutTrailingSeparators(input.homeFolder);
    // The first failing test supplies the reason. Encoding comes last, so an empty refused
    // guarantees that encoded holds a value when it is dereferenced below.
    std::string refused;
    std::optional<std::string> encoded;
    if (blank(input.homeFolder))
      refused = "the home folder is not set";
    else if (isWindowsRootFolder(home))
      refused = "the home folder is the root of a drive";
    else if (!input.homeExists)
      refused = "the home folder does not exist";
    else if (home.find('"') != std::string::npos)
      refused = "the home folder cannot be quoted";
    else if (!(encoded = encode(doublePercents(home))))
      refused = "the home folder does not convert to the script's code page";
    if (refused.empty()) {
      line("cd /d \"" + *encoded + "\"");
      line("del \"" + *encoded + "\\*.sol\" /s ");
    } else {
      script.omitted.push_back("del *.sol in " + input.homeFolder + ": " + refused);
    }
  }

  line("ipconfig /flushdns ");
  // Self-deletion stays last because the command processor reads the script from its file as it
  // runs. The substitute "%~f0" keeps its single percent sign, since it has to be expanded.
  const std::optional<std::string> self = encode(doublePercents(input.scriptPath));
  if (self && input.scriptPath.find('"') == std::string::npos)
    line("del /q \"" + *self + "\"");
  else
    line("del /q \"%~f0\"");
  return script;
}

}  // namespace platform::win32
