// What the HTTP clients take from an answer's headers for a resumed
// download: the validator and the Content-Range.
#include <gtest/gtest.h>

#include <string>

#include "platform/shared/http_body.h"

namespace {

TEST(HttpAnswerHeaders, AValidatorFitToSendBackAndAWellFormedRange) {
  struct Case {
    const char* etag;
    const char* lastModified;
    const char* contentRange;
    std::string validator;
    std::int64_t first;
    std::int64_t length;
  };
  const Case cases[] = {
      {" \"abc-12\"\r\n", "", " bytes 100-199/200\r\n", "\"abc-12\"", 100, 200},
      {"", " Sun, 03 Jan 2027 05:00:00 GMT\r\n", "bytes 0-9/*", "Sun, 03 Jan 2027 05:00:00 GMT", 0,
       -1},
      {"W/\"weak\"", "Sun, 03 Jan 2027 05:00:00 GMT", "", "W/\"weak\"", -1, -1},
      // A value that could end a header or a line of the state file is not kept.
      {"\"a\x01z\"", "", "", "", -1, -1},
      {"\"a\nX-Injected: 1\"", "Sun, 03 Jan 2027", "", "Sun, 03 Jan 2027", -1, -1},
      {"", "", "bytes 200-100/300", "", -1, -1},
      {"", "", "bytes 100-299/200", "", -1, -1},
      {"", "", "bytes */200", "", -1, -1},
      {"", "", "items 1-2/3", "", -1, -1},
      {"", "", "bytes -5-9/10", "", -1, -1},
      {"", "", "bytes 99999999999999999999-1/2", "", -1, -1},
  };
  for (const Case& c : cases) {
    platform::HttpOptions options;
    platform::HttpProgress progress;
    platform::HttpResult result;
    platform::HttpBody body(options, progress, result);
    body.setHeaders(c.etag, c.lastModified, c.contentRange);
    EXPECT_EQ(result.validator, c.validator) << c.etag << "|" << c.contentRange;
    EXPECT_EQ(result.rangeStart, c.first) << c.contentRange;
    EXPECT_EQ(result.fullLength, c.length) << c.contentRange;
  }
}

// The caller sees the head of a 2xx answer before its body, and may refuse it.
TEST(HttpAnswerHeaders, TheHeadComesFirstAndMayBeRefused) {
  for (const bool wanted : {true, false}) {
    platform::HttpOptions options;
    std::string seen;
    options.onHead = [&](const platform::HttpResult& head) {
      seen = head.validator;
      return wanted;
    };
    platform::HttpProgress progress;
    platform::HttpResult result;
    platform::HttpBody body(options, progress, result);
    body.setHeaders("\"v\"", "", "bytes 2-3/4");
    const bool reading = body.begin(206, 2);
    EXPECT_EQ(seen, "\"v\"");
    EXPECT_EQ(reading, wanted);
    const std::uint8_t data[] = {'c', 'd'};
    body.take(data, 2);
    body.finish({}, false);
    EXPECT_EQ(result.ok, wanted);
    EXPECT_EQ(result.body.size(), wanted ? 2u : 0u);
  }
}

}  // namespace
