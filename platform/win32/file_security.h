// Who may replace a file: read from the security descriptors of the file and
// of its folder.
#pragma once

#include <string>

namespace platform::win32 {

// True when an account other than this user, the system and the
// administrators owns the file or its folder, or is granted a right that
// lets it put another file at the path: writing, deleting or taking over the
// file, or adding and deleting entries of its folder. True also when a
// descriptor cannot be read. Folders above the file's own are not looked at:
// replacing one of them needs rights on its own parent's entries, which
// Windows grants only to administrators below the system folders.
bool writableByOthers(const std::wstring& path);

}  // namespace platform::win32
