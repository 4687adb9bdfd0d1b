// One profile (INI) file read and written through the platform's
// profile-file services, as the settings and state files are used: in
// steps, each of which reads the file once (read) or writes several values
// at once (write), or value by value (a step of one).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/system.h"

namespace launcher {

// The values one read step found, by key.
class ProfileValues {
 public:
  ProfileValues(std::vector<std::string> keys, std::vector<std::optional<std::string>> values);
  // nullopt when the key was missing (or not asked for).
  const std::optional<std::string>& value(const std::string& key) const;
  std::string readString(const std::string& key, const std::string& defaultValue) const;
  // A whole decimal (or $hex) number; anything else gives the default.
  std::int64_t readInteger(const std::string& key, std::int64_t defaultValue) const;
  // Read as an integer: 0 is false, any other number true.
  bool readBool(const std::string& key, bool defaultValue) const;

 private:
  std::vector<std::string> keys_;
  std::vector<std::optional<std::string>> values_;
};

// The values of one write step, in the order they are written.
class ProfileWrites {
 public:
  ProfileWrites& writeString(const std::string& key, const std::string& value);
  ProfileWrites& writeInteger(const std::string& key, std::int64_t value);
  ProfileWrites& writeBool(const std::string& key, bool value);
  const std::vector<std::pair<std::string, std::string>>& values() const { return values_; }

 private:
  std::vector<std::pair<std::string, std::string>> values_;
};

class ProfileFile {
 public:
  ProfileFile(platform::System& system, std::string path);
  const std::string& path() const { return path_; }

  // One read step: the keys of one section.
  ProfileValues read(const std::string& section, std::vector<std::string> keys) const;
  // One write step into one section. Throws std::runtime_error when the
  // values cannot be written (none are, where the platform can tell first).
  void write(const std::string& section, const ProfileWrites& writes);

  std::string readString(const std::string& section, const std::string& key,
                         const std::string& defaultValue) const;
  std::int64_t readInteger(const std::string& section, const std::string& key,
                           std::int64_t defaultValue) const;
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

// A whole number in 32 bits as the settings texts write it; a text that is
// not a number, or one that does not fit, reads as 0.
int readWholeNumber(const std::string& text);

}  // namespace launcher
