// Which programs run, by the file name of their executable: what every
// /proc/<pid>/exe names. An executable replaced while it runs still counts
// under its name.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace platform::posix {

// Processes of other users cannot be read and do not count.
bool programNamedRunning(std::string_view fileName);

// The processes whose /proc/<pid>/exe is exactly path.
std::vector<std::uint32_t> processesOfExecutable(std::string_view path);

// Whether a process with this id exists.
bool processAlive(std::uint32_t processId);

}  // namespace platform::posix
