// One quoted argument of a command line, read back by the rules of the
// system the tests run on (under Wine: Windows' own CommandLineToArgvW).
#include "common/command_line_argument.h"

#include <gtest/gtest.h>

#include "tests/unit/program_arguments.h"

namespace {

TEST(CommandLineArgument, EveryTextIsReadBackWholeAsOneArgument) {
  struct Case {
    const char* text;
    const char* quoted;
  };
  const Case cases[] = {
      // A backslash before the closing quote would escape it: doubled.
      {R"(http://g/kestro_airgameboot.php?pid=1&agent=dev\)",
       R"("http://g/kestro_airgameboot.php?pid=1&agent=dev\\")"},
      {R"(http://g/a?x=\\)", R"("http://g/a?x=\\\\")"},
      {R"(\)", R"("\\")"},
      // Elsewhere backslashes stand for themselves.
      {R"(http://g/a\b\\c?d=e)", R"("http://g/a\b\\c?d=e")"},
      // A quote inside is escaped, with the backslashes before it doubled.
      {R"(a"b)", R"("a\"b")"},
      {R"(a\"b)", R"("a\\\"b")"},
      {R"(a\")", R"("a\\\"")"},
      {"", R"("")"},
      {"http://g/a b?x=1&y=%PATH%^|<>", R"("http://g/a b?x=1&y=%PATH%^|<>")"},
      {"http://g/区?zone=12", R"("http://g/区?zone=12")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string quoted = launcher::quotedCommandLineArgument(c.text);
    EXPECT_EQ(quoted, c.quoted);
    EXPECT_EQ(testfiles::argumentsRead(quoted), std::vector<std::string>{c.text});
    // Followed by another argument, it still ends where it should.
    EXPECT_EQ(testfiles::argumentsRead(quoted + " next"),
              (std::vector<std::string>{c.text, "next"}));
  }
}

}  // namespace
