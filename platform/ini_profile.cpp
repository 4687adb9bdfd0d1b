#include "platform/ini_profile.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string_view>

#include "common/ini_document.h"
#include "common/paths.h"
#include "common/text.h"
#include "platform/whole_file.h"

namespace platform {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

// The whole file; nullopt when it cannot be opened (missing, most often).
std::optional<std::string> readFile(const std::string& file) {
  std::ifstream in(launcher::toPath(file), std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The whole new text replaces the file in one step: a crash or a failed
// write leaves the old file, never a truncated one.
bool writeFile(const std::string& file, std::string_view text) {
  return writeWholeFile(launcher::toPath(file), text) == WholeFileResult::Ok;
}

// An existing file that cannot be read must not be overwritten with a
// document that lacks its content.
bool unreadableButPresent(const std::string& file) {
  std::error_code error;
  return std::filesystem::exists(launcher::toPath(file), error);
}

std::string withoutQuotes(std::string value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front())
    return value.substr(1, value.size() - 2);
  return value;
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

std::vector<std::string> splitLines(std::string_view text) {
  if (launcher::startsWith(text, "\xEF\xBB\xBF")) text.remove_prefix(3);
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

std::optional<std::string> IniProfileStore::readValue(const std::string& file,
                                                      const std::string& section,
                                                      const std::string& key) {
  std::lock_guard lock(mutex_);
  const std::optional<std::string> text = readFile(file);
  if (!text) return std::nullopt;
  return launcher::IniDocument::parse(*text).value(section, key);
}

std::string IniProfileStore::readProfileString(const std::string& file, const std::string& section,
                                               const std::string& key,
                                               const std::string& defaultValue) {
  const std::optional<std::string> value = readValue(file, section, key);
  return value ? withoutQuotes(*value) : defaultValue;
}

bool IniProfileStore::writeProfileString(const std::string& file, const std::string& section,
                                         const std::string& key, const std::string& value) {
  std::lock_guard lock(mutex_);
  const std::optional<std::string> text = readFile(file);
  if (!text && unreadableButPresent(file)) return false;
  // An empty file holds no lines at all (not one blank line).
  launcher::IniDocument document =
      text && !text->empty() ? launcher::IniDocument::parse(*text) : launcher::IniDocument();
  document.setValue(section, key, value);
  return writeFile(file, document.text(kLineEnd));
}

bool IniProfileStore::deleteProfileKey(const std::string& file, const std::string& section,
                                       const std::string& key) {
  std::lock_guard lock(mutex_);
  const std::optional<std::string> text = readFile(file);
  if (!text) return !unreadableButPresent(file);
  std::vector<std::string> lines = splitLines(*text);
  bool inSection = false;
  for (auto line = lines.begin(); line != lines.end(); ++line) {
    if (const auto header = headerName(*line)) {
      if (inSection) break;  // only the first section of that name counts
      inSection = launcher::equalsIgnoreCase(*header, section);
    } else if (inSection) {
      const auto name = keyName(*line);
      if (name && launcher::equalsIgnoreCase(*name, key)) {
        lines.erase(line);
        std::string out;
        for (const std::string& l : lines) out.append(l).append(kLineEnd);
        return writeFile(file, out);
      }
    }
  }
  return true;
}

std::vector<std::string> IniProfileStore::sectionNames(const std::string& file) {
  std::lock_guard lock(mutex_);
  std::vector<std::string> names;
  const std::optional<std::string> text = readFile(file);
  if (!text) return names;
  for (const std::string& line : splitLines(*text))
    if (auto name = headerName(line)) names.push_back(std::move(*name));
  return names;
}

}  // namespace platform
