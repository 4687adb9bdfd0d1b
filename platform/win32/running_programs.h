// Which programs run, by the file name of their executable (letter case
// ignored): a Toolhelp snapshot of all processes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform::win32 {

bool programNamedRunning(const std::wstring& fileName);

// The processes whose image (QueryFullProcessImageNameW) is the file at
// path, letter case ignored; processes that cannot be opened do not count.
std::vector<std::uint32_t> processesOfExecutable(const std::wstring& path);

// Whether a process with this id runs (or cannot be opened, as another
// user's cannot: then it exists).
bool processAlive(std::uint32_t processId);

}  // namespace platform::win32
