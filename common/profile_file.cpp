/*
 * Gives typed access to one INI file in which every value is text: integers and booleans become
 * strings on writing and are parsed again on reading, so all access ends in the platform's string
 * read or write. No value is kept here between calls. A failed write throws, while text that is
 * not a number quietly gives the caller's default.
 */
#include "common/profile_file.h"

#include <stdexcept>

namespace launcher {

// Sets value only on success. A lone sign, a bare "$" or "0x" and blanks around the number give
// false. "0x" is accepted beside "$", and the sign comes before either: "-$1F" gives -31.
bool parseInteger(const std::string& text, std::int64_t& value) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i >= text.size()) return false;
  std::uint64_t v = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      return false;
    v = v * static_cast<unsigned>(base) + static_cast<unsigned>(d);
    if (v > 0x7FFFFFFFFFFFFFFFULL) return false;
  }
  value = negative ? -static_cast<std::int64_t>(v) : static_cast<std::int64_t>(v);
  return true;
}

ProfileFile::ProfileFile(platform::System& system, std::string path)
    : system_(system), path_(std::move(path)) {}

std::string ProfileFile::readString(const std::string& section, const std::string& key,
                                    const std::string& defaultValue) const {
  return system_.readProfileString(path_, section, key, defaultValue);
}

std::int64_t ProfileFile::readInteger(const std::string& section, const std::string& key,
                                      std::int64_t defaultValue) const {
  std::int64_t value = 0;
  // Empty text does not parse, so passing "" as the string default lets an absent key end in
  // defaultValue like a malformed one.
  return parseInteger(readString(section, key, ""), value) ? value : defaultValue;
}

bool ProfileFile::readBool(const std::string& section, const std::string& key,
                           bool defaultValue) const {
  // A word such as "true" is not a number and gives the default.
  return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void ProfileFile::writeString(const std::string& section, const std::string& key,
                              const std::string& value) {
  if (!system_.writeProfileString(path_, section, key, value))
    throw std::runtime_error("Unable to write to " + path_);
}

void ProfileFile::writeInteger(const std::string& section, const std::string& key,
                               std::int64_t value) {
  writeString(section, key, std::to_string(value));
}

void ProfileFile::writeBool(const std::string& section, const std::string& key, bool value) {
  writeInteger(section, key, value ? 1 : 0);
}

}  // namespace launcher
