/*
 * Checks that format fills %s with text and %d with integers, and throws FormatError when pattern
 * and arguments do not fit.
 */
#include "common/format.h"

#include <gtest/gtest.h>

namespace {

using launcher::format;
using launcher::FormatError;

TEST(FormatTest, FillsPlaceholdersInOrder) {
  struct Case {
    std::string got;
    const char* expected;
  };
  // An escaped %%s comes out as %s, so the result can itself be a pattern. 9007199254740993 is
  // 2^53 + 1, which a double would round.
  const Case cases[] = {
      {format("orvu-Saltmere-%s区", "12"), "orvu-Saltmere-12区"},
      {format("%s-Saltmere-%%s区", "orvu"), "orvu-Saltmere-%s区"},
      {format("版本更新结果:%d:%s", -2, "x"), "版本更新结果:-2:x"},
      {format("100%%"), "100%"},
      {format("no placeholders"), "no placeholders"},
      {format("%s", ""), ""},
      {format("%d", std::int64_t{9007199254740993}), "9007199254740993"},
      // Extra arguments are ignored.
      {format("%s", "a", "b"), "a"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST(FormatTest, WrongKindMissingArgumentOrUnknownPlaceholderIsAnError) {
  EXPECT_THROW(format("%d", "text"), FormatError);
  EXPECT_THROW(format("%s", 5), FormatError);
  // Too few arguments throw, while surplus ones are ignored.
  EXPECT_THROW(format("%s:%s", "one"), FormatError);
  EXPECT_THROW(format("%x", 5), FormatError);
  EXPECT_THROW(format("trailing %"), FormatError);
}

}  // namespace
