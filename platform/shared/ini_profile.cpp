/*
 * Reads and edits profile files by loading the whole file, parsing its UTF-8 text into an
 * IniDocument and, for a change, writing the whole text back. The store keeps no parsed state
 * between calls; its one mutex is held from load to save, so two calls on the same store cannot
 * lose each other's changes. load tells a missing file from an unreadable one, which decides
 * whether a write may create the file or must leave it alone. The encoding that decode finds
 * travels with the text, so that encode can restore it.
 */
#include "platform/shared/ini_profile.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <string_view>

#include "common/ini_document.h"
#include "common/paths.h"
#include "common/text.h"
#include "platform/shared/profile_guard.h"
#include "platform/shared/utf16_text.h"
#include "platform/whole_file.h"

namespace platform {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";

enum class Encoding { Ansi, Utf8WithMark, Utf16Le, Utf16Be };

// A profile file as text: its lines in UTF-8 (the ANSI bytes as they are
// for a file without a mark) and the encoding it is written back in.
struct ProfileText {
  // Stays Ansi for a file that does not exist yet, so a newly created file gets no mark.
  Encoding encoding = Encoding::Ansi;
  std::string text;
};

// Reads treat Missing and Unreadable alike. Writes do not: Missing lets a write start from an
// empty text, Unreadable stops it before the old content is replaced.
enum class Found { Missing, Unreadable, Read };

struct Loaded {
  Found found = Found::Missing;
  ProfileText content;
};

// At most limit + 1 bytes of the file, so that a file that grows while it
// is read is still found too large.
std::optional<std::string> readBytes(const std::filesystem::path& path, std::uintmax_t limit) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  // With a limit of 1048576 the buffer holds 1048577 bytes; a file that fills it is over the
  // limit, which load sees from the returned size.
  std::string bytes(static_cast<std::size_t>(limit) + 1, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A file shorter than the buffer sets eofbit and failbit, which is the normal case here, so only
  // badbit counts as a read error.
  if (in.bad()) return std::nullopt;
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

// Cuts the mark off and remembers it as the encoding: the bytes FF FE 41 00 give Utf16Le and the
// text "A". An empty file is valid and gives an empty Ansi text.
std::optional<ProfileText> decode(std::string_view bytes) {
  ProfileText content;
  std::optional<std::string> text;
  if (launcher::startsWith(bytes, kUtf16LeMark)) {
    content.encoding = Encoding::Utf16Le;
    text = utf8FromUtf16(bytes.substr(2), ByteOrder::LittleEndian);
  } else if (launcher::startsWith(bytes, kUtf16BeMark)) {
    content.encoding = Encoding::Utf16Be;
    text = utf8FromUtf16(bytes.substr(2), ByteOrder::BigEndian);
  } else if (launcher::startsWith(bytes, kUtf8Mark)) {
    content.encoding = Encoding::Utf8WithMark;
    text = std::string(bytes.substr(3));
  } else {
    text = std::string(bytes);
  }
  // A NUL ends a text for the profile API: UTF-16 without its mark, or no
  // text at all.
  if (!text || text->find('\0') != std::string::npos) return std::nullopt;
  content.text = std::move(*text);
  return content;
}

// The reverse of decode: the mark goes back in front of the converted text. nullopt when the text
// cannot be turned into UTF-16.
std::optional<std::string> encode(const ProfileText& content) {
  switch (content.encoding) {
    case Encoding::Ansi:
      return content.text;
    case Encoding::Utf8WithMark:
      return std::string(kUtf8Mark) + content.text;
    case Encoding::Utf16Le:
    case Encoding::Utf16Be: {
      const bool little = content.encoding == Encoding::Utf16Le;
      const std::optional<std::string> units =
          utf16FromUtf8(content.text, little ? ByteOrder::LittleEndian : ByteOrder::BigEndian);
      if (!units) return std::nullopt;
      return std::string(little ? kUtf16LeMark : kUtf16BeMark) + *units;
    }
  }
  return std::nullopt;
}

Loaded load(const std::string& file) {
  namespace fs = std::filesystem;
  const fs::path path = launcher::toPath(file);
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  // Tested before error, because the status call may set error for a missing path too; the other
  // order could report a new file as Unreadable and block its creation.
  if (status.type() == fs::file_type::not_found) return {};
  Loaded loaded{Found::Unreadable, {}};
  // The size is checked before reading, so an oversized file is refused without being loaded; a
  // folder or a device counts as unreadable.
  if (error || !fs::is_regular_file(status) || profileFileTooLarge(file)) return loaded;
  const std::optional<std::string> bytes = readBytes(path, kMaxProfileFileBytes);
  // Catches a file that grew past the limit after the size check above.
  if (!bytes || bytes->size() > kMaxProfileFileBytes) return loaded;
  std::optional<ProfileText> content = decode(*bytes);
  if (!content) return loaded;
  return {Found::Read, std::move(*content)};
}

// The whole new text replaces the file in one step: a crash or a failed
// write leaves the old file, never a truncated one.
bool save(const std::string& file, const ProfileText& content) {
  const std::optional<std::string> bytes = encode(content);
  // When encoding fails, && skips the write and the old file stays as it was.
  return bytes && writeWholeFile(launcher::toPath(file), *bytes) == WholeFileResult::Ok;
}

// Removes one matching pair only: "a" in double quotes gives a, while a lone quote character or a
// value with two different quotes at its ends is returned unchanged.
std::string withoutQuotes(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front())
    value = value.substr(1, value.size() - 2);
  return std::string(value);
}

}  // namespace

std::vector<std::optional<std::string>> IniProfileStore::readProfileValues(
    const std::string& file, const std::string& section, const std::vector<std::string>& keys) {
  // One slot for each key, in the order of keys, so the result has its full size even when the
  // file cannot be read.
  std::vector<std::optional<std::string>> values(keys.size());
  std::lock_guard lock(mutex_);
  const Loaded loaded = load(file);
  if (loaded.found != Found::Read) return values;
  const launcher::IniDocument document = launcher::IniDocument::parse(loaded.content.text);
  for (std::size_t i = 0; i < keys.size(); ++i)
    if (const std::optional<std::string> value = document.value(section, keys[i]))
      values[i] = withoutQuotes(*value);
  return values;
}

std::string IniProfileStore::readProfileString(const std::string& file, const std::string& section,
                                               const std::string& key,
                                               const std::string& defaultValue) {
  // front() is valid because one key gives exactly one slot. The lock is left to
  // readProfileValues, as std::mutex must not be locked twice by the same thread.
  std::optional<std::string> value = readProfileValues(file, section, {key}).front();
  return value ? std::move(*value) : defaultValue;
}

std::optional<std::string> IniProfileStore::readValue(const std::string& file,
                                                      const std::string& section,
                                                      const std::string& key) {
  std::lock_guard lock(mutex_);
  const Loaded loaded = load(file);
  if (loaded.found != Found::Read) return std::nullopt;
  return launcher::IniDocument::parse(loaded.content.text).value(section, key);
}

bool IniProfileStore::writeProfileValues(
    const std::string& file, const std::string& section,
    const std::vector<std::pair<std::string, std::string>>& values) {
  // All pairs are checked before the file is touched, so one bad pair refuses the whole step.
  if (!profileEntriesWritable(section, values)) return false;
  std::lock_guard lock(mutex_);
  Loaded loaded = load(file);
  if (loaded.found == Found::Unreadable) return false;
  // An empty file holds no lines at all (not one blank line).
  launcher::IniDocument document = loaded.content.text.empty()
                                       ? launcher::IniDocument()
                                       : launcher::IniDocument::parse(loaded.content.text);
  for (const auto& [key, value] : values) document.setValue(section, key, value);
  loaded.content.text = document.text(kLineEnd);
  return save(file, loaded.content);
}

bool IniProfileStore::writeProfileString(const std::string& file, const std::string& section,
                                         const std::string& key, const std::string& value) {
  return writeProfileValues(file, section, {{key, value}});
}

bool IniProfileStore::deleteProfileKey(const std::string& file, const std::string& section,
                                       const std::string& key) {
  std::lock_guard lock(mutex_);
  Loaded loaded = load(file);
  // A missing file has no such key, which counts as success; an unreadable one gives false.
  if (loaded.found != Found::Read) return loaded.found == Found::Missing;
  launcher::IniDocument document = launcher::IniDocument::parse(loaded.content.text);
  // With nothing removed the file is not rewritten, so its line ends and bytes stay untouched.
  if (!document.removeKey(section, key)) return true;
  loaded.content.text = document.text(kLineEnd);
  return save(file, loaded.content);
}

std::vector<std::string> IniProfileStore::sectionNames(const std::string& file) {
  std::lock_guard lock(mutex_);
  const Loaded loaded = load(file);
  if (loaded.found != Found::Read) return {};
  return launcher::IniDocument::parse(loaded.content.text).sectionNames();
}

}  // namespace platform
