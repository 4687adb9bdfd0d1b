// Writing a whole file of bytes at once.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/types.h"
#include "platform/whole_file.h"

namespace launcher {

// Replaces the file with the content as one step (platform/whole_file.h): a
// crash or a failure leaves the old file, a link at the name is replaced and
// not followed. Throws std::runtime_error "Cannot create file \"<shownName>\""
// when no new file can be made or the old one may not be written, "Cannot
// write file \"<shownName>\"" when the data did not all reach the disk; in
// both cases the old file is as it was.
void writeFileBytes(const std::filesystem::path& file, const platform::Bytes& content,
                    const std::string& shownName);
// The same errors for a save's result (platform::WholeFileResult); nothing
// when it is Ok.
void throwIfNotSaved(platform::WholeFileResult result, const std::string& shownName);

}  // namespace launcher

namespace launcher {

// Reads a whole file. Throws std::runtime_error when it cannot be read or is
// larger than limit bytes.
platform::Bytes readFileBytes(const std::filesystem::path& file, std::int64_t limit);

}  // namespace launcher
