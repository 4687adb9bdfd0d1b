// Resolution of the paths that clients name, which must stay inside the
// service's working folder on every system.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace hbnhelper {

// The file or folder that a client's relative path names inside root (an
// absolute, existing folder whose own path may hold links). Both '/' and '\' separate components.
// nullopt for anything that could lead elsewhere or that Windows would read differently: an empty
// path, an absolute or rooted path, a drive letter or any ':', a UNC or device path, a ".."
// component, a component ending in '.' or ' ', a reserved device name (CON, NUL, COM1, ...),
// control characters, text that is not UTF-8, the root itself, and a path whose existing part leads
// outside root through a link. throughLink, when given, tells whether the path passes through a
// link (that stays inside root).
std::optional<std::filesystem::path> resolveInside(const std::filesystem::path& root,
                                                   std::string_view requested,
                                                   bool* throughLink = nullptr);

// The text rules of resolveInside alone (no file is looked at): the path's
// components joined by '/', or nullopt where resolveInside refuses the text.
std::optional<std::string> relativeInside(std::string_view requested);

}  // namespace hbnhelper
