// The single-instance rule of the service: whether another process runs
// from an executable of the same name.
#pragma once

#include <string>

namespace hbnhelper {

// The file name of this process's executable without its extension.
std::string ownProcessName();
// True when a process other than this one has that name (letter case
// ignored on Windows). Processes that cannot be inspected do not count.
bool otherProcessNamed(const std::string& name);

}  // namespace hbnhelper
