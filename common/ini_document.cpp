/*
 * Holds an INI text as a flat list of lines, each with its raw text and, for headers and key
 * lines, the parsed names. A section is not an object but a range of indexes: lookups find its
 * header, then scan up to the next header. Edits must rebuild raw for the line they touch, because
 * writing back uses raw alone. When a section name occurs twice, value lookups and edits work on
 * the first one.
 */
#include "common/ini_document.h"

#include "common/text.h"

namespace launcher {

namespace {
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
}  // namespace

IniDocument IniDocument::parse(std::string_view text) {
  IniDocument doc;
  doc.mark_ = startsWith(text, kUtf8Mark);
  if (doc.mark_) text.remove_prefix(kUtf8Mark.size());
  std::size_t pos = 0;
  // The bound is <= so that a text ending in a line end comes round once more and stops at the
  // break below, without adding an empty line: "a=1\n" gives one line, "a=1\n\n" gives two.
  while (pos <= text.size()) {
    std::size_t end = text.find('\n', pos);
    const bool last = end == std::string_view::npos;
    if (last) end = text.size();
    std::string_view raw = text.substr(pos, end - pos);
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    if (last && pos == text.size()) break;  // nothing after the last line end
    Line line;
    line.raw = std::string(raw);
    const std::string t = trim(raw);
    // Text after the first "]" is not part of the name but stays in raw. Without a "]" the line is
    // tested as a key line instead, so "[a=b" gives the key "[a".
    if (t.size() >= 2 && t.front() == '[' && t.find(']') != std::string::npos) {
      line.kind = Line::Kind::Section;
      line.section = trim(std::string_view(t).substr(1, t.find(']') - 1));
    } else if (!t.empty() && t.front() != ';' && t.front() != '#' &&
               t.find('=') != std::string::npos) {
      line.kind = Line::Kind::Key;
      // Only the first "=" splits the line: "a=b=c" has the key "a" and the value "b=c".
      const std::size_t eq = t.find('=');
      line.key = trim(std::string_view(t).substr(0, eq));
      line.value = trim(std::string_view(t).substr(eq + 1));
    }
    doc.lines_.push_back(std::move(line));
    if (last) break;
    pos = end + 1;
  }
  return doc;
}

std::size_t IniDocument::findSection(std::string_view section) const {
  for (std::size_t i = 0; i < lines_.size(); ++i)
    if (lines_[i].kind == Line::Kind::Section && equalsIgnoreCase(lines_[i].section, section))
      return i;
  return std::string::npos;
}

// Returns the index one past the section's last line, which is the list's size for the last
// section. The header must be a real index: npos + 1 would wrap to 0, so callers test for npos
// first.
std::size_t IniDocument::sectionEnd(std::size_t header) const {
  std::size_t i = header + 1;
  while (i < lines_.size() && lines_[i].kind != Line::Kind::Section) ++i;
  return i;
}

std::optional<std::string> IniDocument::value(std::string_view section,
                                              std::string_view key) const {
  const std::size_t header = findSection(section);
  if (header == std::string::npos) return std::nullopt;
  const std::size_t end = sectionEnd(header);
  for (std::size_t i = header + 1; i < end; ++i)
    if (lines_[i].kind == Line::Kind::Key && equalsIgnoreCase(lines_[i].key, key))
      return lines_[i].value;
  return std::nullopt;
}

// The default stands in only for an absent key or section; a key written as "a=" gives the empty
// text.
std::string IniDocument::value(std::string_view section, std::string_view key,
                               std::string_view defaultValue) const {
  auto v = value(section, key);
  return v ? *v : std::string(defaultValue);
}

bool IniDocument::hasSection(std::string_view section) const {
  return findSection(section) != std::string::npos;
}

std::vector<std::string> IniDocument::keys(std::string_view section) const {
  std::vector<std::string> out;
  const std::size_t header = findSection(section);
  if (header == std::string::npos) return out;
  const std::size_t end = sectionEnd(header);
  for (std::size_t i = header + 1; i < end; ++i)
    if (lines_[i].kind == Line::Kind::Key) out.push_back(lines_[i].key);
  return out;
}

bool IniDocument::removeKey(std::string_view section, std::string_view key) {
  const std::size_t header = findSection(section);
  if (header == std::string::npos) return false;
  const std::size_t end = sectionEnd(header);
  for (std::size_t i = header + 1; i < end; ++i)
    if (lines_[i].kind == Line::Kind::Key && equalsIgnoreCase(lines_[i].key, key)) {
      // Erasing moves the later lines down and leaves end out of date, so the method returns at
      // once.
      lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(i));
      return true;
    }
  return false;
}

std::vector<std::string> IniDocument::sectionNames() const {
  std::vector<std::string> out;
  for (const Line& line : lines_)
    if (line.kind == Line::Kind::Section) out.push_back(line.section);
  return out;
}

void IniDocument::setValue(std::string_view section, std::string_view key, std::string_view value) {
  Line line;
  line.kind = Line::Kind::Key;
  line.key = std::string(key);
  line.value = std::string(value);
  line.raw = line.key + "=" + line.value;

  std::size_t header = findSection(section);
  if (header == std::string::npos) {
    Line head;
    head.kind = Line::Kind::Section;
    head.section = std::string(section);
    head.raw = "[" + head.section + "]";
    lines_.push_back(std::move(head));
    lines_.push_back(std::move(line));
    return;
  }
  const std::size_t end = sectionEnd(header);
  // Moves past each key line met, so a new key goes after the section's last key and before
  // comments or blanks that trail it. With the header at 0, a key at 1 and a blank at 2, the new
  // line goes in at 2.
  std::size_t insertAt = header + 1;
  for (std::size_t i = header + 1; i < end; ++i) {
    if (lines_[i].kind == Line::Kind::Key) {
      if (equalsIgnoreCase(lines_[i].key, key)) {
        line.key = lines_[i].key;  // keep the spelling already in the file
        line.raw = line.key + "=" + line.value;
        // The whole line is replaced, so blanks around the "=" are lost: "a = 1" set to 2 is
        // written as "a=2".
        lines_[i] = std::move(line);
        return;
      }
      insertAt = i + 1;
    }
  }
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insertAt), std::move(line));
}

std::string IniDocument::text(std::string_view lineEnd) const {
  std::string out(mark_ ? kUtf8Mark : std::string_view());
  for (const Line& line : lines_) {
    out += line.raw;
    out += lineEnd;
  }
  return out;
}

}  // namespace launcher
