// The native HTTP client against a local server: bodies with progress,
// error statuses, refused connections, stalls, servers too slow or too long,
// and cancelling.
#include <gtest/gtest.h>

#include <asio/ip/tcp.hpp>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "native_http.h"
#include "test_http_server.h"

namespace testing_http {

// Port 0 lets the system pick a free port. The number is read while the acceptor still holds it;
// the acceptor closes on return, and later connections find no listener.
std::uint16_t refusedPort() {
  asio::io_context context;
  asio::ip::tcp::acceptor acceptor(
      context, asio::ip::tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), 0));
  return acceptor.local_endpoint().port();
}

namespace {

struct ProgressLog {
  std::vector<std::int64_t> begins;
  std::vector<std::int64_t> works;
  int ends = 0;

  // The callbacks hold a pointer to this log, so it must stay in place until the transfer is over.
  platform::HttpProgress callbacks() {
    return {[this](std::int64_t total) { begins.push_back(total); },
            [this](std::int64_t received) { works.push_back(received); }, [this] { ++ends; }};
  }
};

class HttpClientTest : public ::testing::Test {
 protected:
  TestHttpServer server;
  std::unique_ptr<platform::Http> http = nativeHttp();
  platform::HttpOptions options;
  ProgressLog progress;

  HttpClientTest() {
    // Both limits are finite so that a client that hangs fails its test instead of blocking the
    // run.
    options.connectTimeoutMs = 5000;
    options.inactivityTimeoutMs = 5000;
  }
};

TEST_F(HttpClientTest, BodyArrivesWithProgressUpToItsLength) {
  std::string body(300 * 1024, '\0');
  // The pattern repeats every 251 bytes, a prime, so it never lines up with power-of-two buffers,
  // and a lost or swapped block changes the body.
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 7 % 251);
  server.setBody("/pack/a.swf", body);

  const auto result = http->get(server.url("/pack/a.swf"), options, progress.callbacks());

  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.status, 200);
  EXPECT_EQ(std::string(result.body.begin(), result.body.end()), body);
  // The total is announced exactly once, and it is the full length.
  EXPECT_EQ(progress.begins, std::vector<std::int64_t>{static_cast<std::int64_t>(body.size())});
  ASSERT_FALSE(progress.works.empty());
  // The values are running totals, not piece sizes: they may not fall, and the last one equals the
  // length.
  EXPECT_TRUE(std::is_sorted(progress.works.begin(), progress.works.end()));
  EXPECT_EQ(progress.works.back(), static_cast<std::int64_t>(body.size()));
  EXPECT_EQ(progress.ends, 1);
}

// Whatever a transfer throws (here the caller's own end callback) comes
// back as a failed result with the exception's text and no body, never as
// an exception in the worker that asked.
TEST_F(HttpClientTest, AnExceptionOfTheTransferIsAFailureWithItsText) {
  server.setBody("/pack/b.swf", std::string(4096, 'b'));
  platform::HttpProgress throwing = progress.callbacks();
  throwing.onEnd = [] { throw std::runtime_error("the caller's end failed"); };

  const auto result = http->get(server.url("/pack/b.swf"), options, throwing);

  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.error, "the caller's end failed");
  EXPECT_TRUE(result.body.empty());
}

TEST_F(HttpClientTest, MissingFileIsAFailureWithItsStatus) {
  const auto result = http->get(server.url("/none.swf"), options, progress.callbacks());

  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.status, 404);
  EXPECT_FALSE(result.error.empty());
  // The end callback marks success only; a failed transfer must not call it.
  EXPECT_EQ(progress.ends, 0);
}

TEST_F(HttpClientTest, RefusedConnectionIsAFailureWithoutStatus) {
  const std::string url = "http://127.0.0.1:" + std::to_string(refusedPort()) + "/a";

  const auto result = http->get(url, options, progress.callbacks());

  EXPECT_FALSE(result.ok);
  // No answer came, so there is no HTTP status to report.
  EXPECT_EQ(result.status, 0);
  EXPECT_FALSE(result.error.empty());
  EXPECT_EQ(progress.ends, 0);
}

TEST_F(HttpClientTest, StalledAnswerEndsAfterTheInactivityTimeOut) {
  server.setStalled("/stall");
  options.inactivityTimeoutMs = 700;

  const auto result = http->get(server.url("/stall"), options, progress.callbacks());

  EXPECT_FALSE(result.ok);
  EXPECT_TRUE(result.timedOut) << result.error;
  EXPECT_FALSE(result.error.empty());
  EXPECT_EQ(progress.ends, 0);
}

// A server that keeps sending, but below the speed floor or past the
// deadline, never trips the inactivity time-out: the limits end the transfer
// as a time-out, long before the body would be whole.
TEST_F(HttpClientTest, ATransferBelowTheFloorOrPastTheDeadlineTimesOut) {
  struct Case {
    const char* name;
    std::size_t size, piece;
    std::chrono::milliseconds pause;
    platform::TransferLimits limits;
  };
  const Case cases[] = {
      // 20 bytes a second for 30 s, under a floor of 1 KB/s over 1 s.
      {"trickle", 600, 1, std::chrono::milliseconds(50), {1024, 1000, 120000}},
      // 80 KB/s for 30 s, well above the floor, with a deadline of 2 s.
      {"endless", 2400 * 1024, 4 * 1024, std::chrono::milliseconds(50), {1024, 1000, 2000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = std::string("/") + c.name;
    server.setPaced(path, std::string(c.size, 'p'), c.piece, c.pause);
    options.limits = c.limits;
    ProgressLog log;

    const auto result = http->get(server.url(path), options, log.callbacks());

    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.timedOut) << result.error;
    EXPECT_FALSE(result.error.empty());
    ASSERT_FALSE(log.works.empty());  // the body had begun to arrive
    EXPECT_LT(log.works.back(), static_cast<std::int64_t>(c.size));
    EXPECT_EQ(log.ends, 0);
  }
}

TEST_F(HttpClientTest, CancelFromAnotherThreadEndsAStalledTransfer) {
  server.setStalled("/stall");
  options.inactivityTimeoutMs = 120000;  // only the cancel can end it in time
  std::atomic<bool> cancel{false};
  options.cancel = &cancel;

  std::thread canceller([&] {
    while (server.requests("/stall") == 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    cancel = true;
  });
  const auto result = http->get(server.url("/stall"), options, progress.callbacks());
  canceller.join();

  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.error, "cancelled");
  EXPECT_FALSE(result.timedOut);
}

}  // namespace
}  // namespace testing_http
