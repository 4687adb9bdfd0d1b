// The rules of an answer's body, the same for every HTTP client the
// launcher has: this build's native one (libcurl, or WinHTTP on Windows)
// against a local server, and the tests' fake. One table, every client.
#include "platform/shared/http_body.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "native_http.h"
#include "test_http_server.h"
#include "tests/support/fake_http.h"

namespace testing_http {
namespace {

// What the server sends.
struct Answer {
  Answer() = default;
  // announced: the body's own length when unset, none when negative.
  Answer(int status, std::string body, std::optional<std::int64_t> announced = std::nullopt)
      : status(status), body(std::move(body)), announced(announced) {}
  int status = 200;
  std::string body;
  std::optional<std::int64_t> announced;
};

struct Outcome {
  platform::HttpResult result;
  std::vector<std::int64_t> begins;
  std::vector<std::int64_t> works;
  int ends = 0;
  std::string sunk;  // what reached the sink
};

enum class Sink { None, Takes, Refuses };

struct Case {
  const char* name = "";
  Answer answer{};
  std::int64_t maxBodyBytes = 0;
  Sink sink = Sink::None;
  // Expected.
  bool ok = true;
  std::string error{};                         // when not ok
  std::optional<std::string> body{};           // what the caller gets, when ok
  std::vector<std::int64_t> begins{};          // onBegin's totals
  std::optional<std::int64_t> lastWork{};      // the last onWork, when any
  std::optional<std::int64_t> mostReceived{};  // the bytes taken, at most
};

// Sends one answer through one client.
using Client = std::function<platform::HttpResult(const Answer&, const platform::HttpOptions&,
                                                  const platform::HttpProgress&)>;

std::string pattern(std::size_t size) {
  std::string text(size, '\0');
  for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + i * 7 % 26);
  return text;
}

Outcome play(const Client& client, const Case& c) {
  Outcome out;
  platform::HttpOptions options;
  options.connectTimeoutMs = 5000;
  options.inactivityTimeoutMs = 5000;
  options.maxBodyBytes = c.maxBodyBytes;
  if (c.sink != Sink::None) {
    options.bodySink = [&out, refuses = c.sink == Sink::Refuses](const std::uint8_t* data,
                                                                 std::size_t size) {
      if (refuses) return false;
      out.sunk.append(reinterpret_cast<const char*>(data), size);
      return true;
    };
  }
  const platform::HttpProgress progress{
      [&](std::int64_t total) { out.begins.push_back(total); },
      [&](std::int64_t received) { out.works.push_back(received); }, [&] { ++out.ends; }};
  out.result = client(c.answer, options, progress);
  return out;
}

void expectOutcome(const Case& c, const Outcome& out) {
  const platform::HttpResult& r = out.result;
  EXPECT_EQ(r.ok, c.ok) << r.error;
  EXPECT_EQ(r.status, c.answer.status);
  EXPECT_EQ(out.begins, c.begins);
  EXPECT_EQ(out.ends, c.ok ? 1 : 0);
  EXPECT_FALSE(r.timedOut);
  if (c.ok) {
    EXPECT_EQ(r.error, "");
    const std::string got =
        c.sink == Sink::Takes ? out.sunk : std::string(r.body.begin(), r.body.end());
    EXPECT_EQ(got, c.body.value_or(c.answer.body));
    EXPECT_EQ(r.received, static_cast<std::int64_t>(got.size()));
    if (c.sink == Sink::Takes) {
      EXPECT_TRUE(r.body.empty());
    }
  } else {
    EXPECT_EQ(r.error, c.error);
    EXPECT_TRUE(r.body.empty());
  }
  if (c.lastWork) {
    ASSERT_FALSE(out.works.empty());
    EXPECT_EQ(out.works.back(), *c.lastWork);
  } else if (!c.ok) {
    EXPECT_TRUE(out.works.empty() || out.works.back() == r.received);
  }
  EXPECT_TRUE(std::is_sorted(out.works.begin(), out.works.end()));
  if (c.mostReceived) {
    EXPECT_LE(r.received, *c.mostReceived);
  }
}

std::vector<Case> cases() {
  const std::string kLarge = pattern(300 * 1024);
  const std::int64_t kLargeSize = static_cast<std::int64_t>(kLarge.size());
  return {
      {.name = "an announced body, in pieces",
       .answer = {200, kLarge},
       .begins = {kLargeSize},
       .lastWork = kLargeSize},
      {.name = "a body ended by closing",
       .answer = {200, "plain text", -1},
       .begins = {0},
       .lastWork = 10},
      {.name = "an empty body", .answer = {200, ""}, .begins = {0}},
      {.name = "an error page is not taken",
       .answer = {404, "<html>not here</html>"},
       .ok = false,
       .error = "HTTP status 404",
       .mostReceived = 0},
      {.name = "an error without a page",
       .answer = {500, ""},
       .ok = false,
       .error = "HTTP status 500",
       .mostReceived = 0},
      {.name = "an announced body above the limit is not taken",
       .answer = {200, pattern(2000)},
       .maxBodyBytes = 1000,
       .ok = false,
       .error = "answer larger than 1000 bytes",
       .mostReceived = 0},
      {.name = "an unannounced body stops at the limit",
       .answer = {200, kLarge, -1},
       .maxBodyBytes = 1000,
       .ok = false,
       .error = "answer larger than 1000 bytes",
       .begins = {0},
       .mostReceived = 1000},
      {.name = "a body as large as the limit",
       .answer = {200, pattern(1000)},
       .maxBodyBytes = 1000,
       .begins = {1000},
       .lastWork = 1000},
      {.name = "a body cut short of its announced length",
       .answer = {200, pattern(400), 1000},
       .ok = false,
       .error = "answer shorter than announced: 400 of 1000 bytes",
       .begins = {1000},
       .lastWork = 400},
      {.name = "what follows the announced length is not the body",
       .answer = {200, "0123456789tail", 10},
       .body = "0123456789",
       .begins = {10},
       .lastWork = 10},
      {.name = "a body into the sink",
       .answer = {200, kLarge},
       .sink = Sink::Takes,
       .begins = {kLargeSize},
       .lastWork = kLargeSize},
      {.name = "a sink that refuses",
       .answer = {200, pattern(100)},
       .sink = Sink::Refuses,
       .ok = false,
       .error = "the body could not be stored",
       .begins = {100},
       .mostReceived = 0},
  };
}

void runTable(const Client& client) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    expectOutcome(c, play(client, c));
  }
}

TEST(HttpBodyRules, HoldForTheNativeClient) {
  TestHttpServer server;
  std::unique_ptr<platform::Http> http = nativeHttp();
  int served = 0;
  runTable([&](const Answer& answer, const platform::HttpOptions& options,
               const platform::HttpProgress& progress) {
    const std::string path = "/answer" + std::to_string(++served);
    server.setAnswer(path, answer.status, answer.body, answer.announced);
    return http->get(server.url(path), options, progress);
  });
}

TEST(HttpBodyRules, HoldForTheFake) {
  fake::FakeHttp http;
  http.setChunkSize(64 * 1024);
  runTable([&](const Answer& answer, const platform::HttpOptions& options,
               const platform::HttpProgress& progress) {
    const std::string url = "http://fake.test/answer";
    http.clear();
    const bool ok = answer.status >= 200 && answer.status < 300;
    http.setAnswer(url, {ok, answer.status, platform::Bytes(answer.body.begin(), answer.body.end()),
                         ok ? "" : "HTTP status " + std::to_string(answer.status)});
    if (answer.announced)
      http.setAnnouncedLength(
          url, *answer.announced < 0 ? platform::HttpBody::kUnannounced : *answer.announced);
    return http.get(url, options, progress);
  });
}

}  // namespace
// A resumed download: the native client asks for the rest from a byte, only
// while the validator holds, and hands the answer's validator and range to
// the caller before the body.
TEST(HttpRanges, TheNativeClientAsksForTheRestAndReadsTheValidators) {
  TestHttpServer server;
  std::unique_ptr<platform::Http> http = nativeHttp();
  server.setAnswerWithHeaders("/rest", 206, "6789",
                              "ETag: \"v1\"\r\nContent-Range: bytes 6-9/10\r\n");
  server.setAnswerWithHeaders("/whole", 200, "0123456789",
                              "Last-Modified: Sun, 03 Jan 2027 05:00:00 GMT\r\n");
  struct Case {
    const char* path;
    std::string validator;
    std::int64_t first;
    std::int64_t length;
    std::string body;
  };
  const Case cases[] = {
      {"/rest", "\"v1\"", 6, 10, "6789"},
      {"/whole", "Sun, 03 Jan 2027 05:00:00 GMT", -1, -1, "0123456789"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    platform::HttpOptions options;
    options.rangeFrom = 6;
    options.ifRange = "\"v1\"";
    std::optional<platform::HttpResult> head;
    options.onHead = [&](const platform::HttpResult& h) {
      head = h;
      return true;
    };
    const platform::HttpResult result = http->get(server.url(c.path), options, {});
    EXPECT_TRUE(result.ok) << result.error;
    EXPECT_EQ(std::string(result.body.begin(), result.body.end()), c.body);
    ASSERT_TRUE(head);
    EXPECT_EQ(head->validator, c.validator);
    EXPECT_EQ(head->rangeStart, c.first);
    EXPECT_EQ(head->fullLength, c.length);
    const std::string asked = server.requestHeaders(c.path);
    EXPECT_NE(asked.find("Range: bytes=6-\r\n"), std::string::npos) << asked;
    EXPECT_NE(asked.find("If-Range: \"v1\"\r\n"), std::string::npos) << asked;
  }
  // A whole download asks for no range.
  const platform::HttpResult whole = http->get(server.url("/whole"), {}, {});
  EXPECT_TRUE(whole.ok);
  EXPECT_EQ(server.requestHeaders("/whole").find("Range:"), std::string::npos);
}

}  // namespace testing_http
