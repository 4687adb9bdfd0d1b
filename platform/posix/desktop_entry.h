// The text of a freedesktop.org desktop entry (a ".desktop" launcher file),
// which stands in for a shell link on Linux desktops. Pure text.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform::posix {

// A launcher of type Application running command (program first, then its
// arguments) in workingDirectory, named name, with the theme icon of that
// name and the menu categories (";"-terminated) when given. Lines end LF.
//
// A program whose path holds '%' is started through the shell
// ("/bin/sh -c 'exec "$0" "$@"' program ..."): the format writes it "%%",
// which is right, but GLib looks for the program under the written name
// before it expands the field codes, finds nothing and refuses the entry;
// as a later argument the path is expanded as the format says.
// nullopt when a value holds a control character (a line break, DEL, ...):
// the format allows none in a path or a command, and an escape would only
// make an entry that desktops refuse.
std::optional<std::string> desktopEntryText(const std::vector<std::string>& command,
                                            const std::string& workingDirectory,
                                            const std::string& name, const std::string& icon = "",
                                            const std::string& categories = "");

// One argument of an Exec key, quoted as the desktop entry format asks.
std::string desktopExecArgument(const std::string& argument);

}  // namespace platform::posix
