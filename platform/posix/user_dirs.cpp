#include "platform/posix/user_dirs.h"

namespace platform::posix {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The value after '=': a double-quoted text with its escapes taken out, or
// a bare word up to a blank or a comment. nullopt for a quote left open.
std::optional<std::string> valueOf(std::string_view rest) {
  std::string value;
  if (!rest.empty() && rest.front() == '"') {
    for (std::size_t i = 1; i < rest.size(); ++i) {
      const char c = rest[i];
      if (c == '"') return value;
      if (c == '\\' && i + 1 < rest.size() &&
          std::string_view("\"\\$`").find(rest[i + 1]) != std::string_view::npos)
        value += rest[++i];
      else
        value += c;
    }
    return std::nullopt;
  }
  for (const char c : rest) {
    if (isBlank(c) || c == '#') break;
    value += c;
  }
  return value;
}

// "$HOME/..." and "${HOME}/..." under the home folder, or an absolute path.
std::optional<std::string> folderOf(const std::string& value, const std::string& home) {
  for (const std::string_view variable : {"$HOME", "${HOME}"}) {
    if (value.compare(0, variable.size(), variable) != 0) continue;
    const std::string rest = value.substr(variable.size());
    if (!rest.empty() && rest.front() != '/') return std::nullopt;
    return home + rest;
  }
  if (value.empty() || value.front() != '/') return std::nullopt;
  return value;
}

}  // namespace

std::optional<std::string> userDirFromText(std::string_view text, std::string_view name,
                                           const std::string& home) {
  const std::string key = "XDG_" + std::string(name) + "_DIR=";
  std::optional<std::string> found;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    while (!line.empty() && isBlank(line.front())) line.remove_prefix(1);
    if (line.substr(0, key.size()) != key) continue;
    const std::optional<std::string> value = valueOf(line.substr(key.size()));
    if (!value) continue;
    if (value->empty()) {
      found.reset();  // assigned nothing: the default again
      continue;
    }
    if (std::optional<std::string> folder = folderOf(*value, home)) {
      while (folder->size() > 1 && folder->back() == '/') folder->pop_back();
      found = std::move(folder);
    }
  }
  return found;
}

}  // namespace platform::posix
