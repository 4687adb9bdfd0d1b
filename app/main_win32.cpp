// The Windows program entry: the launcher with the Win32 back end.
// clang-format off
#include <windows.h>
#include <ole2.h>
#include <shellapi.h>
// clang-format on

#include <chrono>
#include <string>
#include <vector>

#include "app/startup.h"
#include "common/build_profile.h"
#include "platform/win32/ui/ole_session.h"
#include "platform/win32/ui/win32_platform.h"
#include "platform/win32/wide.h"
#include "platform/win32/win32_system.h"
#include "platform/win32/winhttp_http.h"

namespace {

// The command-line arguments after the program name, as UTF-8.
std::vector<std::string> programArguments() {
  std::vector<std::string> arguments;
  int count = 0;
  LPWSTR* list = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!list) return arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(platform::win32::narrow(list[i]));
  LocalFree(list);
  return arguments;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  const auto started = std::chrono::steady_clock::now();
  platform::win32::OleSession ole;  // for the embedded browser
  platform::win32::Win32System system;
  platform::win32::WinHttpHttp http;
  platform::win32::Win32Platform platform(instance, system, http,
                                          launcher::currentEdition().constants.browserDocumentMode);
  system.setExitSteps([&platform] { platform.beforeExit(); });
  launcher::runLauncher(platform, programArguments(), {{"main", started}});
}
