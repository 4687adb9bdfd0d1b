// Whole-file saves that a crash cannot tear.
//
// The new content goes to a fresh file beside the target (a unique name,
// created exclusively), is flushed to the disk and then renamed over the
// target in one step: a reader, or the next run after a crash, finds either
// the old content or the new, never a mix or an empty file. A link standing
// at the target's name is replaced, never followed. The new file keeps the
// old one's permissions; a file that did not exist is readable and writable
// by its owner only. On every failure the target is left as it was and the
// fresh file is removed.
//
// Portable: each back end supplies its own implementation.
#pragma once

#include <filesystem>
#include <string_view>

namespace platform {

enum class WholeFileResult {
  Ok,
  CannotCreate,  // no file could be made beside the target, or the target may not be written
  CannotWrite,   // the content did not all reach the disk, or the rename failed
};

WholeFileResult writeWholeFile(const std::filesystem::path& file, std::string_view content);

}  // namespace platform
