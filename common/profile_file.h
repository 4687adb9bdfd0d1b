// One profile (INI) file read and written value by value through the
// platform's profile-file services, as the settings files are used.
#pragma once

#include <cstdint>
#include <string>

#include "platform/system.h"

namespace launcher {

class ProfileFile {
 public:
  ProfileFile(platform::System& system, std::string path);
  const std::string& path() const { return path_; }

  std::string readString(const std::string& section, const std::string& key,
                         const std::string& defaultValue) const;
  // A whole decimal (or $hex) number; anything else gives the default.
  std::int64_t readInteger(const std::string& section, const std::string& key,
                           std::int64_t defaultValue) const;
  // Read as an integer: 0 is false, any other number true.
  bool readBool(const std::string& section, const std::string& key, bool defaultValue) const;

  // Throws std::runtime_error when the value cannot be written.
  void writeString(const std::string& section, const std::string& key, const std::string& value);
  void writeInteger(const std::string& section, const std::string& key, std::int64_t value);
  void writeBool(const std::string& section, const std::string& key, bool value);

 private:
  platform::System& system_;
  std::string path_;
};

// A whole number in the way the settings files write them: optional sign,
// decimal digits or "$" and hexadecimal digits, nothing else.
bool parseInteger(const std::string& text, std::int64_t& value);

}  // namespace launcher
