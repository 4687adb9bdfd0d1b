// Profile (INI) files kept on disk with the semantics of the Windows profile
// API: section and key names compare without regard to ASCII case, a missing
// file or key reads as the default, a write creates the file and keeps every
// other line of it, and each call opens the file anew (another process may
// have changed it in between). Written files use CR LF line ends. Every
// write replaces the whole file in one step (platform/whole_file.h), so a
// crash never leaves a file with half its sections.
//
// Portable: the Linux back end keeps its profile files and its registry
// values in it. Calls are serialised inside the process.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class IniProfileStore {
 public:
  // The value of key in section; defaultValue when the file, the section or
  // the key is missing. A value enclosed in a pair of double or single
  // quotes is read without them.
  std::string readProfileString(const std::string& file, const std::string& section,
                                const std::string& key, const std::string& defaultValue);
  // The value as written in the file (blanks around it trimmed, quotes
  // kept); nullopt when the file, the section or the key is missing.
  std::optional<std::string> readValue(const std::string& file, const std::string& section,
                                       const std::string& key);
  // Replaces the value in place, or adds the key (and its section). false
  // when the file cannot be written (the old one is then unchanged); the
  // folder is not created.
  bool writeProfileString(const std::string& file, const std::string& section,
                          const std::string& key, const std::string& value);
  // Removes the key's line. true when the key is gone afterwards (also when
  // it was never there).
  bool deleteProfileKey(const std::string& file, const std::string& section,
                        const std::string& key);
  // The names of the file's sections in file order; empty when it is missing.
  std::vector<std::string> sectionNames(const std::string& file);

 private:
  std::mutex mutex_;
};

}  // namespace platform
