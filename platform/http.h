// HTTP GET with progress and time-outs (WinHTTP on Windows, libcurl
// elsewhere). A fresh request per call; redirects are followed.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "platform/types.h"

namespace platform {

struct HttpProgress {
  // (announced total in bytes, 0 when the answer announces none)
  std::function<void(std::int64_t total)> onBegin;
  // (bytes received so far)
  std::function<void(std::int64_t received)> onWork;
  std::function<void()> onEnd;
};

// How slow and how long a transfer may be. Every transfer has these limits
// unless its caller sets others; 0 sets no such limit. A server that sends a
// byte now and then never trips the inactivity time-out: the speed floor
// ends it, and the deadline ends one that is steady but endless.
struct TransferLimits {
  // The transfer fails as a time-out when, over a whole period of
  // lowSpeedPeriodMs, fewer than lowSpeedBytesPerSecond bytes a second
  // arrive on average (waiting for the answer counts).
  std::uint32_t lowSpeedBytesPerSecond = 1024;
  std::uint32_t lowSpeedPeriodMs = 30000;
  // The transfer fails as a time-out when it has not ended this long after
  // it began, connecting included.
  std::uint32_t deadlineMs = 10 * 60 * 1000;
};

struct HttpResult {
  bool ok = false;  // a complete answer with a 2xx status
  int status = 0;   // HTTP status, 0 when none arrived
  Bytes body;
  Text error;                 // message when not ok
  std::int64_t received = 0;  // body bytes taken (into body or the sink)
  bool timedOut = false;      // ended by a time-out, a speed floor or a deadline
  bool tooLarge = false;      // refused for HttpOptions::maxBodyBytes
  // The final answer's validator of its content: its ETag, else its
  // Last-Modified; empty when it gave neither (or one not fit to keep).
  Text validator{};
  // A 206 answer's first byte and whole length (its Content-Range); -1 when
  // it gave none.
  std::int64_t rangeStart = -1;
  std::int64_t fullLength = -1;
};

struct HttpOptions {
  std::uint32_t connectTimeoutMs = 15000;
  // The transfer fails when no byte arrives for this long.
  std::uint32_t inactivityTimeoutMs = 45000;
  TransferLimits limits;
  // Set from any thread to abort the transfer.
  const std::atomic<bool>* cancel = nullptr;
  // A body (announced or received) larger than this fails the request; 0
  // sets no limit. A body is never taken beyond its announced length.
  std::int64_t maxBodyBytes = 0;
  // When set, a 2xx answer's body goes to it piece by piece as it arrives,
  // and HttpResult::body stays empty; false from it fails the request.
  std::function<bool(const std::uint8_t* data, std::size_t size)> bodySink;
  // Above 0: only the body from this byte on is asked for ("Range:
  // bytes=N-"), and with ifRange set only while the server's validator is
  // still that one ("If-Range"); a server that has changed the content, or
  // serves no ranges, answers 200 with the whole body.
  std::int64_t rangeFrom = 0;
  Text ifRange;
  // Called with the status, validator and range of a 2xx answer once they
  // are in, before any piece of its body; false fails the request.
  std::function<bool(const HttpResult& head)> onHead;
};

class Http {
 public:
  virtual ~Http() = default;
  virtual HttpResult get(const Text& url, const HttpOptions& options,
                         const HttpProgress& progress) = 0;
};

}  // namespace platform
