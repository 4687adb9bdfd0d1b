#include "base/profile_file.h"

#include <limits>
#include <stdexcept>

namespace launcher {

int readWholeNumber(const std::string& text) {
  std::int64_t value = 0;
  if (!parseInteger(text, value)) return 0;
  if (value < std::numeric_limits<std::int32_t>::min() ||
      value > std::numeric_limits<std::int32_t>::max())
    return 0;
  return static_cast<int>(value);
}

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
    // Checked before the step, which could wrap past 64 bits.
    constexpr std::uint64_t kMax = 0x7FFFFFFFFFFFFFFFULL;
    if (v > (kMax - static_cast<unsigned>(d)) / static_cast<unsigned>(base)) return false;
    v = v * static_cast<unsigned>(base) + static_cast<unsigned>(d);
  }
  value = negative ? -static_cast<std::int64_t>(v) : static_cast<std::int64_t>(v);
  return true;
}

ProfileValues::ProfileValues(std::vector<std::string> keys,
                             std::vector<std::optional<std::string>> values)
    : keys_(std::move(keys)), values_(std::move(values)) {
  values_.resize(keys_.size());
}

const std::optional<std::string>& ProfileValues::value(const std::string& key) const {
  static const std::optional<std::string> kMissing;
  for (std::size_t i = 0; i < keys_.size(); ++i)
    if (keys_[i] == key) return values_[i];
  return kMissing;
}

std::string ProfileValues::readString(const std::string& key,
                                      const std::string& defaultValue) const {
  const std::optional<std::string>& v = value(key);
  return v ? *v : defaultValue;
}

std::int64_t ProfileValues::readInteger(const std::string& key, std::int64_t defaultValue) const {
  std::int64_t number = 0;
  return parseInteger(readString(key, ""), number) ? number : defaultValue;
}

bool ProfileValues::readBool(const std::string& key, bool defaultValue) const {
  return readInteger(key, defaultValue ? 1 : 0) != 0;
}

ProfileWrites& ProfileWrites::writeString(const std::string& key, const std::string& value) {
  values_.emplace_back(key, value);
  return *this;
}

ProfileWrites& ProfileWrites::writeInteger(const std::string& key, std::int64_t value) {
  return writeString(key, std::to_string(value));
}

ProfileWrites& ProfileWrites::writeBool(const std::string& key, bool value) {
  return writeInteger(key, value ? 1 : 0);
}

ProfileFile::ProfileFile(platform::System& system, std::string path)
    : system_(system), path_(std::move(path)) {}

ProfileValues ProfileFile::read(const std::string& section, std::vector<std::string> keys) const {
  std::vector<std::optional<std::string>> values = system_.readProfileValues(path_, section, keys);
  return ProfileValues(std::move(keys), std::move(values));
}

void ProfileFile::write(const std::string& section, const ProfileWrites& writes) {
  if (!system_.writeProfileValues(path_, section, writes.values()))
    throw std::runtime_error("Unable to write to " + path_);
}

std::string ProfileFile::readString(const std::string& section, const std::string& key,
                                    const std::string& defaultValue) const {
  return read(section, {key}).readString(key, defaultValue);
}

std::int64_t ProfileFile::readInteger(const std::string& section, const std::string& key,
                                      std::int64_t defaultValue) const {
  return read(section, {key}).readInteger(key, defaultValue);
}

bool ProfileFile::readBool(const std::string& section, const std::string& key,
                           bool defaultValue) const {
  return read(section, {key}).readBool(key, defaultValue);
}

void ProfileFile::writeString(const std::string& section, const std::string& key,
                              const std::string& value) {
  write(section, ProfileWrites().writeString(key, value));
}

void ProfileFile::writeInteger(const std::string& section, const std::string& key,
                               std::int64_t value) {
  write(section, ProfileWrites().writeInteger(key, value));
}

void ProfileFile::writeBool(const std::string& section, const std::string& key, bool value) {
  write(section, ProfileWrites().writeBool(key, value));
}

}  // namespace launcher
