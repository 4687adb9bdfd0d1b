// The XDG user folders (the desktop, documents, ...) as the file
// user-dirs.dirs names them, read the way xdg-user-dir reads it (the shell
// sources the file). Pure text: the caller reads the file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::posix {

// The folder of XDG_<name>_DIR in the text of a user-dirs.dirs file: the
// last assignment of the key, a value "$HOME/<path>", "${HOME}/<path>" or
// "/<path>", double-quoted (with \" \\ \$ \` escapes) or not, its trailing
// slashes removed. nullopt when the key is not assigned, or assigned
// nothing; a line whose value is neither under $HOME nor absolute is not
// read, as the format allows no other.
std::optional<std::string> userDirFromText(std::string_view text, std::string_view name,
                                           const std::string& home);

}  // namespace platform::posix
