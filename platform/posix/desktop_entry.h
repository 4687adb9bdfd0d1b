// The text of a freedesktop.org desktop entry (a ".desktop" launcher file),
// which stands in for a shell link on Linux desktops. Pure text.
#pragma once

#include <string>
#include <vector>

namespace platform::posix {

// A launcher of type Application running command (program first, then its
// arguments) in workingDirectory, named name, with the theme icon of that
// name and the menu categories (";"-terminated) when given. Lines end LF.
std::string desktopEntryText(const std::vector<std::string>& command,
                             const std::string& workingDirectory, const std::string& name,
                             const std::string& icon = "", const std::string& categories = "");

// One argument of an Exec key, quoted as the desktop entry format asks.
std::string desktopExecArgument(const std::string& argument);

}  // namespace platform::posix
