// Fuzz target: profile files on disk through IniProfileStore in each
// encoding it reads (ANSI, UTF-8 with its mark, UTF-16 in either byte
// order), and the UTF-16 conversions underneath.
//
// - A UTF-16 text that converts to UTF-8 converts back to the same bytes,
//   and UTF-8 converts to UTF-16 exactly when it is well-formed.
// - A file reads when its text decodes in its encoding; the store lists the
//   sections that the values are read from.
// - A write the profile guard lets through succeeds on a readable file
//   (unless the value has no UTF-16 form), reads back as written, keeps the
//   file's encoding and changes no other value; a write that fails, or any
//   write to an unreadable file, leaves the file's bytes as they were.
// - A key's deletion removes that one key line and changes no other value.
//
// Input: the first byte chooses how the rest becomes the file (as it is, or
// UTF-16 or UTF-8 with a mark added) and which section and key are written;
// the value written is one of a few or the start of the file's text.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/ini_document.h"
#include "common/paths.h"
#include "common/text.h"
#include "fuzz/fuzz_check.h"
#include "platform/shared/ini_profile.h"
#include "platform/shared/profile_guard.h"
#include "platform/shared/utf16_text.h"

namespace {

namespace fs = std::filesystem;
using platform::ByteOrder;

// A folder of this process's own on a memory file system where there is one
// (every write is flushed to the disk).
class Folder {
 public:
  Folder() {
    const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    path_ = base / ("profile_store_fuzz." + std::to_string(getpid()));
    fs::create_directories(path_);
  }
  ~Folder() {
    std::error_code error;
    fs::remove_all(path_, error);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeAll(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void checkUtf16RoundTrips(const std::string& bytes) {
  for (const ByteOrder order : {ByteOrder::LittleEndian, ByteOrder::BigEndian}) {
    if (const auto utf8 = platform::utf8FromUtf16(bytes, order)) {
      FUZZ_CHECK(launcher::isValidUtf8(*utf8));
      FUZZ_CHECK(platform::utf16FromUtf8(*utf8, order) == bytes);
    }
    const auto units = platform::utf16FromUtf8(bytes, order);
    FUZZ_CHECK(units.has_value() == launcher::isValidUtf8(bytes));
    if (units) FUZZ_CHECK(platform::utf8FromUtf16(*units, order) == bytes);
  }
}

enum class Mark { None, Utf8, Utf16Le, Utf16Be };

Mark markOf(const std::string& bytes) {
  if (launcher::startsWith(bytes, "\xFF\xFE")) return Mark::Utf16Le;
  if (launcher::startsWith(bytes, "\xFE\xFF")) return Mark::Utf16Be;
  if (launcher::startsWith(bytes, "\xEF\xBB\xBF")) return Mark::Utf8;
  return Mark::None;
}

// The file's text as its header says the store reads it; nullopt when the
// store reads the file as missing.
std::optional<std::string> textOf(const std::string& bytes) {
  std::optional<std::string> text;
  switch (markOf(bytes)) {
    case Mark::Utf16Le:
      text = platform::utf8FromUtf16(bytes.substr(2), ByteOrder::LittleEndian);
      break;
    case Mark::Utf16Be:
      text = platform::utf8FromUtf16(bytes.substr(2), ByteOrder::BigEndian);
      break;
    case Mark::Utf8:
      text = bytes.substr(3);
      break;
    case Mark::None:
      text = bytes;
      break;
  }
  if (text && text->find('\0') != std::string::npos) return std::nullopt;
  return text;
}

std::string utf16WithMark(const std::string& rest, ByteOrder order) {
  const std::string mark = order == ByteOrder::LittleEndian ? "\xFF\xFE" : "\xFE\xFF";
  // Text that is not UTF-8 goes in as the code units it is.
  return mark + platform::utf16FromUtf8(rest, order).value_or(rest);
}

// A value as the profile API reads it: without a pair of enclosing quotes.
std::string withoutQuotes(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front())
    value = value.substr(1, value.size() - 2);
  return std::string(value);
}

struct Entry {
  std::string section, key;
  std::optional<std::string> value;
};

// Every key of the sections, with its value as the store reads it: one
// read step for each section.
std::vector<Entry> entriesOf(platform::IniProfileStore& store, const std::string& file,
                             const launcher::IniDocument& doc,
                             const std::vector<std::string>& sections) {
  std::vector<Entry> entries;
  for (std::size_t i = 0; i < sections.size(); ++i) {
    if (std::find(sections.begin(), sections.begin() + static_cast<std::ptrdiff_t>(i),
                  sections[i]) != sections.begin() + static_cast<std::ptrdiff_t>(i))
      continue;  // the first section of a name is the one read
    const std::vector<std::string> keys = doc.keys(sections[i]);
    const auto values = store.readProfileValues(file, sections[i], keys);
    for (std::size_t k = 0; k < keys.size(); ++k)
      entries.push_back({sections[i], keys[k], values[k]});
  }
  return entries;
}

void checkOthersUnchanged(platform::IniProfileStore& store, const std::string& file,
                          const std::vector<Entry>& before, const std::string& section,
                          const std::string& key) {
  std::vector<std::string> sections;
  for (const Entry& e : before)
    if (sections.empty() || sections.back() != e.section) sections.push_back(e.section);
  for (const std::string& name : sections) {
    std::vector<std::string> keys;
    for (const Entry& e : before)
      if (e.section == name) keys.push_back(e.key);
    const auto values = store.readProfileValues(file, name, keys);
    for (std::size_t k = 0; k < keys.size(); ++k) {
      if (launcher::equalsIgnoreCase(name, section) && launcher::equalsIgnoreCase(keys[k], key))
        continue;
      const auto found = std::find_if(before.begin(), before.end(), [&](const Entry& e) {
        return e.section == name && e.key == keys[k];
      });
      FUZZ_CHECK(values[k] == found->value);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Folder folder;
  if (size == 0) return 0;
  const std::uint8_t choice = data[0];
  const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
  checkUtf16RoundTrips(rest);

  std::string bytes;
  switch (choice % 4) {
    case 0:
      bytes = rest;
      break;
    case 1:
      bytes = utf16WithMark(rest, ByteOrder::LittleEndian);
      break;
    case 2:
      bytes = utf16WithMark(rest, ByteOrder::BigEndian);
      break;
    case 3:
      bytes = "\xEF\xBB\xBF" + rest;
      break;
  }
  const fs::path path = folder.path() / "profile.ini";
  const std::string file = launcher::fromPath(path);
  writeAll(path, bytes);
  platform::IniProfileStore store;

  const std::optional<std::string> text = textOf(bytes);
  const std::vector<std::string> sections = store.sectionNames(file);
  if (!text) FUZZ_CHECK(sections.empty());
  const launcher::IniDocument doc = launcher::IniDocument::parse(text.value_or(""));
  for (const std::string& section : sections) FUZZ_CHECK(doc.hasSection(section));
  const std::vector<Entry> before = entriesOf(store, file, doc, sections);
  for (const Entry& e : before) {
    const std::optional<std::string> raw = doc.value(e.section, e.key);
    FUZZ_CHECK(raw.has_value() && e.value == withoutQuotes(*raw));
  }

  // The write: into a key of the file, a new key of one of its sections, or
  // a new section.
  std::string section = "setup", key = "lastver";
  if (!before.empty() && choice / 4 % 4 != 0) {
    section = before[choice / 16 % before.size()].section;
    key = before[choice / 16 % before.size()].key;
  } else if (!sections.empty() && choice / 4 % 4 == 0) {
    section = sections[choice / 16 % sections.size()];
    key = "forcecopy";
  }
  const std::string firstLine =
      rest.substr(0, std::min(rest.find_first_of("\r\n"), std::size_t{24}));
  const std::string values[] = {"1.0.9.0", "http://b/\xE7\x99\xBB", " 'quoted' ", "", firstLine};
  const std::string& value = values[choice / 32 % 5];
  if (launcher::trim(section) != section || launcher::trim(key) != key ||
      !platform::profileEntriesWritable(section, {{key, value}}))
    return 0;

  const bool wrote = store.writeProfileValues(file, section, {{key, value}});
  const std::string after = readAll(path);
  if (!text) {
    FUZZ_CHECK(!wrote);
  } else if (!wrote) {
    // Only a text that has no UTF-16 form cannot go into a UTF-16 file.
    const Mark mark = markOf(bytes);
    FUZZ_CHECK(mark == Mark::Utf16Le || mark == Mark::Utf16Be);
    FUZZ_CHECK(!launcher::isValidUtf8(section + key + value));
  }
  if (!wrote) {
    FUZZ_CHECK(after == bytes);
    return 0;
  }
  FUZZ_CHECK(markOf(after) == markOf(bytes));
  FUZZ_CHECK(store.readValue(file, section, key) == launcher::trim(value));
  checkOthersUnchanged(store, file, before, section, key);
  const std::vector<std::string> sectionsAfter = store.sectionNames(file);
  FUZZ_CHECK(sectionsAfter.size() == sections.size() + (doc.hasSection(section) ? 0 : 1));

  // The key's deletion.
  const std::optional<std::string> textAfter = textOf(after);
  FUZZ_CHECK(textAfter.has_value());
  const std::size_t keysBefore = launcher::IniDocument::parse(*textAfter).keys(section).size();
  FUZZ_CHECK(store.deleteProfileKey(file, section, key));
  const std::optional<std::string> textDeleted = textOf(readAll(path));
  FUZZ_CHECK(textDeleted.has_value());
  FUZZ_CHECK(launcher::IniDocument::parse(*textDeleted).keys(section).size() + 1 == keysBefore);
  checkOthersUnchanged(store, file, before, section, key);
  FUZZ_CHECK(store.sectionNames(file) == sectionsAfter);
  return 0;
}
