// What every back end checks before it reads or writes a profile (INI)
// file, whatever reads it underneath (the Windows profile API or
// IniProfileStore):
//
// - Size. The launcher's profile files hold a handful of short values, a
//   few hundred bytes. A file over kMaxProfileFileBytes is not one of them
//   (a broken disk, a file filled on purpose): it reads as missing and is
//   never written, so it is left exactly as it is. 1 MB is thousands of
//   times what the files hold and small enough that reading it whole stays
//   quick.
// - Lines. A section, key or value is written on one line of its own. A
//   text holding a control character (CR and LF among them) would end that
//   line and begin others of its making; a section with "]" or a key with
//   "=" would be read back differently. Such a write is refused as a whole.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

inline constexpr std::uintmax_t kMaxProfileFileBytes = 1024 * 1024;

// True when a file stands at the path and is larger than the limit.
bool profileFileTooLarge(const std::string& file);

// True when every key=value pair can be written under the section.
bool profileEntriesWritable(std::string_view section,
                            const std::vector<std::pair<std::string, std::string>>& values);

}  // namespace platform
