// The one percent-encoder the launcher and the service share, with the
// characters each use keeps.
#include "common/percent_encoding.h"

#include <gtest/gtest.h>

namespace {

TEST(PercentEncoding, EachUseKeepsItsOwnCharacters) {
  using launcher::kKeepInAddress;
  using launcher::kKeepInPath;
  using launcher::kKeepNothingElse;
  struct Case {
    std::string_view text;
    std::string_view keep;
    bool keepEscapes;
    std::string expected;
  };
  const Case cases[] = {
      {"Az09-._~", kKeepNothingElse, false, "Az09-._~"},
      {"a b/c?d=e&f", kKeepNothingElse, false, "a%20b%2Fc%3Fd%3De%26f"},
      {"\xE4\xB8\xAD", kKeepNothingElse, false, "%E4%B8%AD"},
      {std::string_view("a\0b", 3), kKeepNothingElse, false, "a%00b"},
      {"http://h/p?a=1&b=2#x y", kKeepInAddress, false, "http://h/p?a=1&b=2#x%20y"},
      {"100%", kKeepInAddress, false, "100%25"},
      {"ui/a b.swf;v=1", kKeepInPath, false, "ui/a%20b.swf;v=1"},
      {"a%41%zz%4", kKeepInPath, true, "a%41%25zz%254"},
      {"a%41", kKeepInPath, false, "a%2541"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(launcher::percentEncode(c.text, c.keep, c.keepEscapes), c.expected) << c.text;
}

}  // namespace
