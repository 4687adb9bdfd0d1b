#include "common/ini_document.h"

#include <gtest/gtest.h>

#include "base/profile_file.h"

namespace {

using launcher::IniDocument;

TEST(IniDocumentTest, SectionsAndKeysCompareWithoutCase) {
  // The text opens with a UTF-8 byte order mark, which must be skipped for the first section to be
  // recognised.
  const IniDocument ini = IniDocument::parse("\xEF\xBB\xBF[SETUP]\r\nPm=x\r\n[other]\npm=y");
  EXPECT_EQ(ini.value("setup", "pm").value_or("?"), "x");
  EXPECT_EQ(ini.value("Other", "PM").value_or("?"), "y");
  EXPECT_FALSE(ini.value("setup", "adurl").has_value());
  EXPECT_FALSE(ini.value("missing", "pm").has_value());
  EXPECT_EQ(ini.value("missing", "pm", "dflt"), "dflt");
}

TEST(IniDocumentTest, ValuesAreTakenAfterTheFirstEqualsSign) {
  const IniDocument ini = IniDocument::parse("[s]\nurl=http://h/p?a=1&b=2\nempty=\n; c=1\n");
  EXPECT_EQ(*ini.value("s", "url"), "http://h/p?a=1&b=2");
  EXPECT_EQ(*ini.value("s", "empty"), "");
  EXPECT_FALSE(ini.value("s", "; c").has_value());
}

TEST(IniDocumentTest, SetValueReplacesInPlaceAndKeepsOtherLines) {
  IniDocument ini = IniDocument::parse("; note\r\n[setup]\r\nA=1\r\n[param]\r\ngx=5\r\n");
  ini.setValue("SETUP", "a", "2");
  // A new key goes at the end of its own section, so b lands before [param]; an unknown section is
  // appended after the last line.
  ini.setValue("setup", "b", "3");
  ini.setValue("new", "k", "v");
  EXPECT_EQ(ini.text(), "; note\r\n[setup]\r\nA=2\r\nb=3\r\n[param]\r\ngx=5\r\n[new]\r\nk=v\r\n");

  // An empty text has no lines, so a new file starts with its section.
  IniDocument fresh = IniDocument::parse("");
  fresh.setValue("setup", "forcecopy", "0");
  EXPECT_EQ(fresh.text(), "[setup]\r\nforcecopy=0\r\n");
}

TEST(IniDocumentTest, TheTextWrittenBackReadsTheSame) {
  struct Case {
    const char* text;
    const char* written;
    const char* pm;  // [setup] pm, both times
  } cases[] = {
      {"[setup]\npm=x\n", "[setup]\r\npm=x\r\n", "x"},
      {"\xEF\xBB\xBF[setup]\npm=x", "\xEF\xBB\xBF[setup]\r\npm=x\r\n", "x"},
      // A second mark is text: its line is no header, and stays so.
      {"\xEF\xBB\xBF\xEF\xBB\xBF[setup]\r\npm=x\r\n", "\xEF\xBB\xBF\xEF\xBB\xBF[setup]\r\npm=x\r\n",
       "?"},
  };
  for (const Case& c : cases) {
    const IniDocument ini = IniDocument::parse(c.text);
    EXPECT_EQ(ini.text(), c.written) << c.text;
    EXPECT_EQ(ini.value("setup", "pm", "?"), c.pm) << c.text;
    EXPECT_EQ(IniDocument::parse(ini.text()).value("setup", "pm", "?"), c.pm) << c.text;
  }
}

// Taking a key out leaves every other line as it was: comments, blanks,
// the spelling and spacing of other keys, the byte-order mark.
TEST(IniDocumentTest, RemoveKeyTakesOutOnlyTheFirstSuchKeyOfTheFirstSuchSection) {
  struct Case {
    const char* text;
    const char* section;
    const char* key;
    bool removed;
    const char* after;
  };
  const Case cases[] = {
      {"[s]\r\na=1\r\n b = 2 \r\n; a=3\r\n", "S", "A", true, "[s]\r\n b = 2 \r\n; a=3\r\n"},
      {"[s]\na=1\na=2\n", "s", "a", true, "[s]\r\na=2\r\n"},
      {"[s]\nx=1\n[t]\na=1\n[s]\na=2\n", "s", "a", false,
       "[s]\r\nx=1\r\n[t]\r\na=1\r\n[s]\r\na=2\r\n"},
      {"a=0\n[s]\nb=1\n", "s", "a", false, "a=0\r\n[s]\r\nb=1\r\n"},
      {"\xEF\xBB\xBF[s]\na=1\n", "s", "a", true, "\xEF\xBB\xBF[s]\r\n"},
      {"[s]\n;a=1\n", "s", "a", false, "[s]\r\n;a=1\r\n"},
      {"", "s", "a", false, ""},
  };
  for (const Case& c : cases) {
    IniDocument ini = IniDocument::parse(c.text);
    EXPECT_EQ(ini.removeKey(c.section, c.key), c.removed) << c.text;
    EXPECT_EQ(ini.text(), c.after) << c.text;
  }
}

TEST(IniDocumentTest, SectionNamesAreEveryHeaderInOrder) {
  const IniDocument ini =
      IniDocument::parse("\xEF\xBB\xBF[setup]\r\n; [not]\r\n [ param ] x\r\nk=[v]\r\n[setup]\r\n");
  EXPECT_EQ(ini.sectionNames(), (std::vector<std::string>{"setup", "param", "setup"}));
  EXPECT_TRUE(IniDocument::parse("").sectionNames().empty());
}

TEST(ParseIntegerTest, AcceptsWholeNumbersOnly) {
  struct Case {
    const char* text;
    bool ok;
    std::int64_t value;
  };
  const Case cases[] = {{"0", true, 0},
                        {"1", true, 1},
                        {"-12", true, -12},
                        {"$1F", true, 31},
                        {"0x10", true, 16},
                        {"", false, 0},
                        {" 1", false, 0},
                        {"1a", false, 0},
                        {"true", false, 0},
                        {"9223372036854775807", true, INT64_MAX},
                        {"-9223372036854775807", true, -INT64_MAX},
                        {"9223372036854775808", false, 0},
                        // Past 64 bits: refused, not wrapped round to a small number.
                        {"18446744073709551617", false, 0},
                        {"$10000000000000000", false, 0},
                        {"$77777777777777777777", false, 0}};
  for (const Case& c : cases) {
    std::int64_t v = 0;
    EXPECT_EQ(launcher::parseInteger(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
}

}  // namespace
