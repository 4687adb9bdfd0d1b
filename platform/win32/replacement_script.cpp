#include "platform/win32/replacement_script.h"

#include <string_view>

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
    line("start \"\" %5");
  }
  line("del /q %4");
  line(kStars);
  line("del /q %6aa_*.%7.kestro.tmp");
  return script;
}

}  // namespace platform::win32
