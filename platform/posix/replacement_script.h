// The POSIX shell script that replaces the running executable with a
// downloaded one: the same steps as the Windows batch script, run by
// /bin/sh. Pure text, so that it is built and checked on every platform.
#pragma once

#include <string>

namespace platform::posix {

// Arguments: $1 log path, $2 process id, $3 executable file name, $4 download
// file path, $5 executable full path, $6 temporary folder, $7 edition tag,
// $8 the confirmation mark the new build creates once it has shown its login
// window, $9 the ids of the processes running the executable (unused here).
// With restart the new executable is started after the copy and taken back
// when it does not confirm; after a failed step the old one is started.
std::string posixReplacementScript(bool restart);

}  // namespace platform::posix
