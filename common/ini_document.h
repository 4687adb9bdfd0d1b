// An INI document held in memory: bracketed section headers and key=value
// lines. Section and key names compare without regard to ASCII case; lines
// that are neither (comments, blanks) are kept as they are when the document
// is written back.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace launcher {

class IniDocument {
 public:
  IniDocument() = default;
  // Parses text with LF or CR LF line ends. A UTF-8 byte-order mark at the
  // start is skipped, and written back by text().
  static IniDocument parse(std::string_view text);

  // The value of the first such key in the first such section; nullopt when
  // either is absent. Values are taken verbatim after the first "=", with
  // surrounding blanks trimmed, as the profile API does.
  std::optional<std::string> value(std::string_view section, std::string_view key) const;
  std::string value(std::string_view section, std::string_view key,
                    std::string_view defaultValue) const;

  // Replaces the key's value in place, or appends the key to its section,
  // or appends the section at the end.
  void setValue(std::string_view section, std::string_view key, std::string_view value);

  // Takes out the line of the first such key in the first such section;
  // false when there is none. The other lines stay as they were.
  bool removeKey(std::string_view section, std::string_view key);

  bool hasSection(std::string_view section) const;
  std::vector<std::string> keys(std::string_view section) const;
  // The name of every section header, in the order of the text (a name
  // that occurs twice, twice).
  std::vector<std::string> sectionNames() const;

  // The document as text, lines joined by the given line end (CR LF as
  // Windows writes profile files), after the byte-order mark it was read
  // with: parsed again, it reads the same.
  std::string text(std::string_view lineEnd = "\r\n") const;

 private:
  struct Line {
    std::string raw;      // the line as read (for comments and blanks)
    std::string section;  // the section header's name when this is a header
    std::string key;      // the key when this is a key line
    std::string value;
    enum class Kind { Other, Section, Key } kind = Kind::Other;
  };
  // Index of the header line of a section, or npos; lines before the first
  // header belong to no section.
  std::size_t findSection(std::string_view section) const;
  std::size_t sectionEnd(std::size_t header) const;
  std::vector<Line> lines_;
  bool mark_ = false;  // the text began with a UTF-8 byte-order mark
};

}  // namespace launcher
