// The arguments a program started with a parameter string reads from it, as
// the system the tests run on reads them: CommandLineToArgvW on Windows (the
// rules of the C runtime's own reading), the Linux back end's split, which
// follows them, elsewhere.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#ifdef _WIN32
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include "platform/win32/wide.h"
#else
#include "platform/posix/command_line.h"
#endif

namespace testfiles {

inline std::vector<std::string> argumentsRead(std::string_view parameters) {
#ifdef _WIN32
  // A command line begins with the program's name, read by rules of its own.
  const std::wstring line = L"updater.exe " + platform::win32::widen(parameters);
  int count = 0;
  LPWSTR* words = CommandLineToArgvW(line.c_str(), &count);
  std::vector<std::string> arguments;
  for (int i = 1; words != nullptr && i < count; ++i)
    arguments.push_back(platform::win32::narrow(words[i]));
  LocalFree(words);
  return arguments;
#else
  return platform::posix::splitCommandLine(parameters);
#endif
}

}  // namespace testfiles
