// The POSIX shell script that replaces the running executable with a
// downloaded one: the same steps as the Windows batch script, run by
// /bin/sh. Pure text, so that it is built and checked on every platform.
#pragma once

#include <string>

namespace platform::posix {

// Arguments: $1 log path, $2 process id, $3 executable file name, $4 download
// file path, $5 executable full path, $6 temporary folder, $7 edition tag.
// With restart the new executable is started after the copy.
std::string posixReplacementScript(bool restart);

}  // namespace platform::posix
