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
  Encoding encoding = Encoding::Ansi;
  std::string text;
};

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
  std::string bytes(static_cast<std::size_t>(limit) + 1, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (in.bad()) return std::nullopt;
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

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
  if (status.type() == fs::file_type::not_found) return {};
  Loaded loaded{Found::Unreadable, {}};
  if (error || !fs::is_regular_file(status) || profileFileTooLarge(file)) return loaded;
  const std::optional<std::string> bytes = readBytes(path, kMaxProfileFileBytes);
  if (!bytes || bytes->size() > kMaxProfileFileBytes) return loaded;
  std::optional<ProfileText> content = decode(*bytes);
  if (!content) return loaded;
  return {Found::Read, std::move(*content)};
}

// The whole new text replaces the file in one step: a crash or a failed
// write leaves the old file, never a truncated one.
bool save(const std::string& file, const ProfileText& content) {
  const std::optional<std::string> bytes = encode(content);
  return bytes && writeWholeFile(launcher::toPath(file), *bytes) == WholeFileResult::Ok;
}

std::string withoutQuotes(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front())
    value = value.substr(1, value.size() - 2);
  return std::string(value);
}

// Line classification, the same as IniDocument's: a header is a trimmed line
// that starts with '[' and holds a ']'; a key line holds a '=' and is not a
// comment.
std::optional<std::string> headerName(std::string_view line) {
  const std::string t = launcher::trim(line);
  const std::size_t close = t.find(']');
  if (t.size() < 2 || t.front() != '[' || close == std::string::npos) return std::nullopt;
  return launcher::trim(std::string_view(t).substr(1, close - 1));
}

std::optional<std::string> keyName(std::string_view line) {
  const std::string t = launcher::trim(line);
  const std::size_t eq = t.find('=');
  if (t.empty() || t.front() == ';' || t.front() == '#' || eq == std::string::npos)
    return std::nullopt;
  return launcher::trim(std::string_view(t).substr(0, eq));
}

// The line as IniDocument reads it: the text's first line without the
// byte-order mark that IniDocument skips.
std::string_view asRead(std::string_view line, bool first) {
  if (first && launcher::startsWith(line, kUtf8Mark)) line.remove_prefix(kUtf8Mark.size());
  return line;
}

std::vector<std::string> splitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    pos = end + 1;
  }
  return lines;
}

}  // namespace

std::vector<std::optional<std::string>> IniProfileStore::readProfileValues(
    const std::string& file, const std::string& section, const std::vector<std::string>& keys) {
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
  if (loaded.found != Found::Read) return loaded.found == Found::Missing;
  std::vector<std::string> lines = splitLines(loaded.content.text);
  bool inSection = false;
  for (auto line = lines.begin(); line != lines.end(); ++line) {
    const std::string_view read = asRead(*line, line == lines.begin());
    if (const auto header = headerName(read)) {
      if (inSection) break;  // only the first section of that name counts
      inSection = launcher::equalsIgnoreCase(*header, section);
    } else if (inSection) {
      const auto name = keyName(read);
      if (name && launcher::equalsIgnoreCase(*name, key)) {
        lines.erase(line);
        std::string out;
        for (const std::string& l : lines) out.append(l).append(kLineEnd);
        loaded.content.text = std::move(out);
        return save(file, loaded.content);
      }
    }
  }
  return true;
}

std::vector<std::string> IniProfileStore::sectionNames(const std::string& file) {
  std::lock_guard lock(mutex_);
  std::vector<std::string> names;
  const Loaded loaded = load(file);
  if (loaded.found != Found::Read) return names;
  const std::vector<std::string> lines = splitLines(loaded.content.text);
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (auto name = headerName(asRead(lines[i], i == 0))) names.push_back(std::move(*name));
  return names;
}

}  // namespace platform
