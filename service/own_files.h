// The files the service keeps for itself in its working folder (its log and
// its checksum list with the list's temporaries): no client may read,
// replace or delete them.
#pragma once

#include <filesystem>

namespace hbnhelper {

// True when file names one of them, by its own name or another spelling of
// the same file (a different case on Windows, a short name, a link).
bool isServiceFile(const std::filesystem::path& workDir, const std::filesystem::path& file);

}  // namespace hbnhelper
