/*
 * Pins down how a parameter is looked up in query text by running one table of text, key and
 * expected value through a single parameterized test.
 */
#include "common/query.h"

#include <gtest/gtest.h>

namespace {

// Holds bare pointers, so rows should use string literals, which outlive the test registration.
struct QueryCase {
  const char* text;
  const char* key;
  const char* expected;
};

class GetParamValueTest : public ::testing::TestWithParam<QueryCase> {};

TEST_P(GetParamValueTest, ReadsTheValueAsCallersRelyOn) {
  const QueryCase& c = GetParam();
  // The streamed text and key identify the failing row, as the generated test names carry only an
  // index.
  EXPECT_EQ(launcher::getParamValue(c.text, c.key), c.expected) << c.text << " / " << c.key;
}

// An absent key, a key without '=' and an empty value all expect "", so callers cannot tell them
// apart. "xzoneid=7" yields "7" for zoneid: a key may match the tail of a longer name.
INSTANTIATE_TEST_SUITE_P(
    Cases, GetParamValueTest,
    ::testing::Values(QueryCase{"noupdate=1&startani=1", "startani", "1"},
                      QueryCase{"noupdate=1&startani=1", "autorun", ""},
                      // Only the first pair can match without regard to case.
                      QueryCase{"NoUpdate=1", "noupdate", "1"},
                      QueryCase{"startani=1&NoUpdate=1", "noupdate", ""},
                      QueryCase{"k=a=b", "k", "a=b"}, QueryCase{"k=1&k=2", "k", "1"},
                      QueryCase{"zoneid=", "zoneid", ""}, QueryCase{"xzoneid=7", "zoneid", "7"},
                      QueryCase{"host/kestro_gameboot.php?zoneid=12&pid=3", "zoneid", "12"},
                      QueryCase{"host/kestro_gameboot.php?zoneid=12&pid=3", "pid", "3"},
                      // Verbatim: no decoding or trimming.
                      QueryCase{"a=x%20y #?&b=2", "a", "x%20y #?"}, QueryCase{"", "noupdate", ""},
                      QueryCase{"noupdate", "noupdate", ""},
                      QueryCase{"http://h/p?zoneid=1", "ZONEID", ""}));

}  // namespace
