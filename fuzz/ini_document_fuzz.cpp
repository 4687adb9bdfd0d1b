// Fuzz target: a profile (INI) text through IniDocument, as the settings
// and state files are read and written: the document written out reads
// back with the same sections, keys and values and is then stable; a value
// set by a write that the profile guard lets through reads back as it was
// written and changes no other value; every value read as a number reads
// as the reference reading says.
//
// Input: the value to write (up to "\" and one other character), then the
// document. The last byte chooses the section and key written.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/profile_file.h"
#include "common/ini_document.h"
#include "common/text.h"
#include "fuzz/fuzz_check.h"
#include "platform/shared/profile_guard.h"

namespace {

using launcher::IniDocument;

// The section headers of a text written by IniDocument::text, by the
// classification the header documents: a trimmed line that starts with "["
// and holds a "]", after the byte-order mark the text may begin with.
std::vector<std::string> headersOf(const std::string& text) {
  std::vector<std::string> names;
  std::size_t pos = launcher::startsWith(text, "\xEF\xBB\xBF") ? 3 : 0;
  while (pos < text.size()) {
    std::size_t end = text.find("\r\n", pos);
    if (end == std::string::npos) end = text.size();
    const std::string t = launcher::trim(std::string_view(text).substr(pos, end - pos));
    if (t.size() >= 2 && t.front() == '[' && t.find(']') != std::string::npos)
      names.push_back(launcher::trim(std::string_view(t).substr(1, t.find(']') - 1)));
    pos = end + 2;
  }
  return names;
}

struct Entry {
  std::string section, key;
  std::optional<std::string> value;
};

// Every key of every section the document holds, with its value.
std::vector<Entry> entriesOf(const IniDocument& doc, const std::vector<std::string>& sections) {
  std::vector<Entry> entries;
  for (const std::string& section : sections)
    for (const std::string& key : doc.keys(section))
      entries.push_back({section, key, doc.value(section, key)});
  return entries;
}

void checkNumbers(const std::vector<Entry>& entries) {
  for (const Entry& e : entries) {
    FUZZ_CHECK(e.value.has_value());
    const launcher::ProfileValues values({e.key}, {e.value});
    const auto reference = fuzz::referenceInteger(*e.value);
    FUZZ_CHECK(values.readInteger(e.key, -7) == reference.value_or(-7));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t choice = data[size - 1];
  FuzzedDataProvider input(data, size - 1);
  const std::string newValue = input.ConsumeRandomLengthString(64);
  const std::string text = input.ConsumeRemainingBytesAsString();

  const IniDocument doc = IniDocument::parse(text);
  const std::string written = doc.text();
  const IniDocument again = IniDocument::parse(written);
  FUZZ_CHECK(again.text() == written);

  const std::vector<std::string> sections = headersOf(written);
  for (const std::string& section : sections) {
    FUZZ_CHECK(doc.hasSection(section) && again.hasSection(section));
    FUZZ_CHECK(doc.keys(section) == again.keys(section));
  }
  const std::vector<Entry> before = entriesOf(doc, sections);
  FUZZ_CHECK(before.size() == entriesOf(again, sections).size());
  for (const Entry& e : before) FUZZ_CHECK(again.value(e.section, e.key) == e.value);
  checkNumbers(before);

  // A write into a section and key of the document, or a new one.
  std::string section = "setup", key = "lastver";
  if (!before.empty() && choice % 4 != 0) {
    const Entry& e = before[choice % before.size()];
    section = e.section;
    key = e.key;
  } else if (!sections.empty() && choice % 8 == 4) {
    section = sections[choice % sections.size()];
  }
  // Names as the program writes them: no blanks around them.
  if (launcher::trim(section) != section || launcher::trim(key) != key) return 0;
  if (!platform::profileEntriesWritable(section, {{key, newValue}})) return 0;

  IniDocument changed = again;
  changed.setValue(section, key, newValue);
  const IniDocument reread = IniDocument::parse(changed.text());
  FUZZ_CHECK(reread.value(section, key) == launcher::trim(newValue));
  for (const Entry& e : before) {
    if (launcher::equalsIgnoreCase(e.section, section) && launcher::equalsIgnoreCase(e.key, key))
      continue;
    FUZZ_CHECK(reread.value(e.section, e.key) == e.value);
  }
  return 0;
}
