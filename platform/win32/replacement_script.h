// The batch script that replaces the running executable with a downloaded
// one. Pure text, so that it is built and checked on every platform.
#pragma once

#include <string>

namespace platform::win32 {

// Arguments: %1 log path, %2 process id, %3 executable file name, %4 download
// file path, %5 executable full path, %6 temporary folder, %7 edition tag.
// With restart the new executable is started after the copy. Lines end CR LF,
// the last one included.
std::string win32ReplacementScript(bool restart);

}  // namespace platform::win32
