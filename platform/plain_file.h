// Reading a file that must be a file of its own: a regular file reached
// without a link at its name (a symbolic link; on Windows any reparse point:
// a symbolic link, a junction, a mount point) and with no second name (a hard
// link). The check is made on the open file, so that a link put at the name
// after a look at it is not followed either.
//
// Portable: each back end supplies its own implementation.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/types.h"

namespace platform {

struct PlainFileRead {
  bool ok = false;
  Bytes content;
  std::string error;  // why not, when not ok
};

// The whole file, when it is a plain file of at most limit bytes.
PlainFileRead readPlainFile(const std::filesystem::path& file, std::int64_t limit);

}  // namespace platform
