// Profile files that are hostile or broken, through both ways this system
// reads and writes them: the profile store (built on every system) and the
// system's own services (the Windows profile API under Wine, the store again
// on Linux). Real files in a scratch folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "common/paths.h"
#include "platform/shared/ini_profile.h"
#include "platform/shared/profile_guard.h"
#include "tests/unit/native_system.h"
#include "tests/unit/test_files.h"

namespace {

namespace fs = std::filesystem;
using Values = std::vector<std::pair<std::string, std::string>>;

// A scratch folder whose files are named as the program names them.
struct ScratchFolder : testfiles::ScratchFolder {
  ScratchFolder() : testfiles::ScratchFolder("profile") {}
  std::string file(const std::string& name) const { return launcher::fromPath(path() / name); }
};

// One way profile files are read and written.
struct ProfileWay {
  std::string name;
  std::function<std::optional<std::string>(const std::string&, const std::string&,
                                           const std::string&)>
      read;
  std::function<bool(const std::string&, const std::string&, const Values&)> write;
};

class ProfileFilesTest : public ::testing::Test {
 protected:
  std::vector<ProfileWay> ways() {
    return {
        {"store",
         [this](const std::string& f, const std::string& s, const std::string& k) {
           return store.readProfileValues(f, s, {k}).front();
         },
         [this](const std::string& f, const std::string& s, const Values& v) {
           return store.writeProfileValues(f, s, v);
         }},
        {"system",
         [this](const std::string& f, const std::string& s, const std::string& k) {
           return system->readProfileValues(f, s, {k}).front();
         },
         [this](const std::string& f, const std::string& s, const Values& v) {
           return system->writeProfileValues(f, s, v);
         }},
    };
  }

  ScratchFolder dir;
  platform::IniProfileStore store;
  std::unique_ptr<platform::System> system = testsystem::nativeSystem();
};

// The bytes of a UTF-16 text with its byte-order mark.
std::string utf16File(const std::u16string& text, bool bigEndian) {
  std::string bytes;
  bytes.reserve(2 * text.size() + 2);
  const auto put = [&bytes, bigEndian](char16_t unit) {
    const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
    bytes.push_back(bigEndian ? high : low);
    bytes.push_back(bigEndian ? low : high);
  };
  put(u'\xFEFF');
  for (const char16_t unit : text) put(unit);
  return bytes;
}

// A file that begins with a byte-order mark is read in its encoding and
// rewritten in it, mark and all, as the Windows profile functions do:
// nothing is appended in another encoding, no line break is doubled.
TEST_F(ProfileFilesTest, FilesWithAByteOrderMarkAreReadAndRewrittenInTheirEncoding) {
  const std::u16string before = u"[setup]\r\npm=http://a/\u767b\u5f55\r\n[param]\r\ngx=5\r\n";
  const std::u16string after = u"[setup]\r\npm=http://b/\u767b\r\nrun_1=0\r\n[param]\r\ngx=5\r\n";
  struct Case {
    const char* name;
    std::string before;
    std::string after;
  } cases[] = {
      {"UTF-16 LE", utf16File(before, false), utf16File(after, false)},
      {"UTF-8",
       "\xEF\xBB\xBF[setup]\r\npm=http://a/\xE7\x99\xBB\xE5\xBD\x95\r\n[param]\r\ngx=5\r\n",
       "\xEF\xBB\xBF[setup]\r\npm=http://b/\xE7\x99\xBB\r\nrun_1=0\r\n[param]\r\ngx=5\r\n"},
  };
  for (const ProfileWay& way : ways()) {
    for (const Case& c : cases) {
      SCOPED_TRACE(way.name + " " + c.name);
      const std::string file = dir.file(way.name + c.name + ".ini");
      testfiles::write(file, c.before);
      EXPECT_EQ(way.read(file, "setup", "pm"), "http://a/\xE7\x99\xBB\xE5\xBD\x95");
      EXPECT_EQ(way.read(file, "param", "gx"), "5");
      ASSERT_TRUE(way.write(file, "setup", {{"pm", "http://b/\xE7\x99\xBB"}, {"run_1", "0"}}));
      EXPECT_EQ(testfiles::read(file), c.after);
    }
  }
  // Big-endian UTF-16 too, in the store.
  const std::string file = dir.file("be.ini");
  testfiles::write(file, utf16File(before, true));
  ASSERT_TRUE(
      store.writeProfileValues(file, "setup", {{"pm", "http://b/\xE7\x99\xBB"}, {"run_1", "0"}}));
  EXPECT_EQ(testfiles::read(file), utf16File(after, true));
}

// A UTF-8 file whose text begins with one more mark: the store reads it as
// IniDocument does (that mark skipped too) in every step, and a rewrite
// keeps both marks, so that the file reads the same after it.
TEST_F(ProfileFilesTest, AMarkAfterTheFilesOwnIsKeptAndReadAlikeByEveryStep) {
  const std::string marks = "\xEF\xBB\xBF\xEF\xBB\xBF";
  struct Case {
    std::string before;
    std::string written;  // after pm=y is written
    std::string deleted;  // after pm is deleted
  } cases[] = {
      {marks, marks + "[setup]\r\npm=y\r\n", marks + "[setup]\r\n"},
      {marks + "[setup]\r\npm=x\r\ngx=5\r\n", marks + "[setup]\r\npm=y\r\ngx=5\r\n",
       marks + "[setup]\r\ngx=5\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    const std::string file = dir.file("marks.ini");
    testfiles::write(file, c.before);
    ASSERT_TRUE(store.writeProfileValues(file, "setup", {{"pm", "y"}}));
    EXPECT_EQ(testfiles::read(file), c.written);
    EXPECT_EQ(store.sectionNames(file), std::vector<std::string>{"setup"});
    EXPECT_EQ(store.readProfileString(file, "setup", "pm", "?"), "y");
    ASSERT_TRUE(store.deleteProfileKey(file, "setup", "pm"));
    EXPECT_EQ(testfiles::read(file), c.deleted);
  }
}

// A file the store cannot read as text in its encoding reads as missing and
// is never rewritten.
TEST_F(ProfileFilesTest, AFileThatCannotBeReadIsNeverRewritten) {
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"UTF-16 without its mark", utf16File(u"[setup]\r\npm=x\r\n", false).substr(2)},
      {"odd length", utf16File(u"[setup]\r\npm=x\r\n", false) + "\x41"},
      {"unpaired surrogate", utf16File(u"[setup]\r\npm=\xD800x\r\n", false)},
      {"NUL in an 8-bit file", std::string("[setup]\r\npm=x\0y\r\n", 18)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = dir.file(std::string(c.name) + ".ini");
    testfiles::write(file, c.bytes);
    EXPECT_EQ(store.readProfileValues(file, "setup", {"pm"}).front(), std::nullopt);
    EXPECT_FALSE(store.writeProfileValues(file, "setup", {{"pm", "y"}}));
    EXPECT_FALSE(store.deleteProfileKey(file, "setup", "pm"));
    EXPECT_EQ(testfiles::read(file), c.bytes);
  }
}

// A settings or state file of 50 MB (sparse, so the test stays quick) is no
// profile file of the launcher's: it reads as missing and is left exactly
// as it is. One at the limit still reads.
TEST_F(ProfileFilesTest, AFileOverTheSizeLimitIsNeitherReadNorWritten) {
  const std::string head = "[setup]\r\nlastver=1.0.9.0\r\n";
  for (const ProfileWay& way : ways()) {
    SCOPED_TRACE(way.name);
    const std::string huge = dir.file(way.name + "-huge.ini");
    testfiles::write(huge, head);
    fs::resize_file(launcher::toPath(huge), 50u * 1024 * 1024);
    const fs::file_time_type written = fs::last_write_time(launcher::toPath(huge));
    EXPECT_EQ(way.read(huge, "setup", "lastver"), std::nullopt);
    EXPECT_FALSE(way.write(huge, "param", {{"gx", "5"}}));
    EXPECT_EQ(fs::file_size(launcher::toPath(huge)), 50u * 1024 * 1024);
    EXPECT_EQ(fs::last_write_time(launcher::toPath(huge)), written);
    std::string start(head.size(), '\0');
    std::ifstream(launcher::toPath(huge), std::ios::binary).read(start.data(), start.size());
    EXPECT_EQ(start, head);

    // A comment line fills the file up to the limit, then one byte past it.
    const std::string full = dir.file(way.name + "-full.ini");
    std::string filler(platform::kMaxProfileFileBytes - head.size(), 'c');
    filler.front() = ';';
    filler.replace(filler.size() - 2, 2, "\r\n");
    testfiles::write(full, head + filler);
    EXPECT_EQ(way.read(full, "setup", "lastver"), "1.0.9.0");
    testfiles::write(full, head + filler + ";");
    EXPECT_EQ(way.read(full, "setup", "lastver"), std::nullopt);
  }
}

// Every text is written on a line of its own: one that would end its line
// or be read back as another key or section is refused, and a step with
// one such value writes none of its values.
TEST_F(ProfileFilesTest, ValuesThatWouldBreakTheirLineAreRefused) {
  const std::string old = "[setup]\r\nlastver=1.0.8.0\r\n[param]\r\ngx=5\r\n";
  struct Case {
    const char* name;
    std::string section;
    Values values;
  } cases[] = {
      {"INI lines in a version", "setup", {{"lastver", "1.0.9.0\r\n[param]\r\ngx=-32000\r\ngy="}}},
      {"LF alone", "setup", {{"lastver", "1.0.9.0\nforcecopy=1"}}},
      {"CR alone", "setup", {{"lastver", "1.0.9.0\r"}}},
      {"TAB, ESC, DEL", "setup", {{"lastver", "a\tb\x1b\x7f"}}},
      {"NUL", "setup", {{"lastver", std::string("a\0b", 3)}}},
      {"a key with =", "setup", {{"lastver=x", "1"}}},
      {"a key that opens a section", "setup", {{"[param]", "1"}}},
      {"a section with ]", "param] [setup", {{"gx", "1"}}},
      {"one bad value among good ones",
       "setup",
       {{"forcecopy", "0"}, {"lastver", "1\r\n"}, {"lastmd5", "352441c2"}}},
  };
  for (const ProfileWay& way : ways()) {
    for (const Case& c : cases) {
      SCOPED_TRACE(way.name + " " + c.name);
      const std::string file = dir.file(way.name + ".ini");
      testfiles::write(file, old);
      EXPECT_FALSE(way.write(file, c.section, c.values));
      EXPECT_EQ(testfiles::read(file), old);
    }
  }
}

}  // namespace
