// Which programs run, by the file name of their executable (letter case
// ignored): a Toolhelp snapshot of all processes.
#pragma once

#include <string>

namespace platform::win32 {

bool programNamedRunning(const std::wstring& fileName);

}  // namespace platform::win32
