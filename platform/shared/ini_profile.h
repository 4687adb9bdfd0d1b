// Profile (INI) files kept on disk with the semantics of the Windows profile
// API: section and key names compare without regard to ASCII case, a missing
// file or key reads as the default, a write creates the file and keeps every
// other line of it, and each call opens the file anew (another process may
// have changed it in between). Written files use CR LF line ends. Every
// write replaces the whole file in one step (platform/whole_file.h), so a
// crash never leaves a file with half its sections.
//
// Encodings, as the profile API reads them: a file that begins with a
// byte-order mark is UTF-16 (little- or big-endian) or UTF-8, one without
// is in the ANSI code page (UTF-8 here); a rewrite keeps the file's encoding
// and its mark. A file that cannot be read as text in its encoding (a UTF-16
// one that is not well-formed, a NUL byte in an 8-bit one, one over
// kMaxProfileFileBytes) reads as missing and is never rewritten.
//
// Each call is one step (System::readProfileValues): the file is read and
// parsed once, and a write step replaces it once.
//
// Portable: the Linux back end keeps its profile files and its registry
// values in it. Calls are serialised inside the process.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

class IniProfileStore {
 public:
  // The values of keys in section, as the profile API reads them (a value
  // enclosed in a pair of double or single quotes is read without them);
  // nullopt where the file, the section or the key is missing.
  std::vector<std::optional<std::string>> readProfileValues(const std::string& file,
                                                            const std::string& section,
                                                            const std::vector<std::string>& keys);
  // readProfileValues of one key, defaultValue when it is missing.
  std::string readProfileString(const std::string& file, const std::string& section,
                                const std::string& key, const std::string& defaultValue);
  // The value as written in the file (blanks around it trimmed, quotes
  // kept); nullopt when the file, the section or the key is missing.
  std::optional<std::string> readValue(const std::string& file, const std::string& section,
                                       const std::string& key);
  // Replaces each value in place, or adds the key (and its section), in
  // order. false when the file cannot be written, cannot be read, or a pair
  // cannot be written as a line (profile_guard.h); the old file is then
  // unchanged. The folder is not created.
  bool writeProfileValues(const std::string& file, const std::string& section,
                          const std::vector<std::pair<std::string, std::string>>& values);
  bool writeProfileString(const std::string& file, const std::string& section,
                          const std::string& key, const std::string& value);
  // Removes the key's line. true when the key is gone afterwards (also when
  // it was never there); false when the file cannot be read or written.
  bool deleteProfileKey(const std::string& file, const std::string& section,
                        const std::string& key);
  // The names of the file's sections in file order; empty when it is missing.
  std::vector<std::string> sectionNames(const std::string& file);

 private:
  std::mutex mutex_;
};

}  // namespace platform
