// Which programs run, by the file name of their executable: what every
// /proc/<pid>/exe names. An executable replaced while it runs still counts
// under its name.
#pragma once

#include <string_view>

namespace platform::posix {

// Processes of other users cannot be read and do not count.
bool programNamedRunning(std::string_view fileName);

}  // namespace platform::posix
