// Writing a whole file of bytes at once.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/types.h"

namespace launcher {

// Creates or truncates the file and writes the content. Throws
// std::runtime_error "Cannot create file \"<shownName>\"" when it cannot be
// opened, "Cannot write file \"<shownName>\"" when the data did not all go in
// (what was written stays; the caller decides what to do with it).
void writeFileBytes(const std::filesystem::path& file, const platform::Bytes& content,
                    const std::string& shownName);

}  // namespace launcher

namespace launcher {

// Reads a whole file. Throws std::runtime_error when it cannot be read or is
// larger than limit bytes.
platform::Bytes readFileBytes(const std::filesystem::path& file, std::int64_t limit);

}  // namespace launcher
