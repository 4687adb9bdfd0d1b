// The fake HTTP client: answers from a table the test fills (a fixed answer
// or a handler per address) and records every request. An answer with a
// status goes through the same rules of the body as a real client's
// (platform/shared/http_body.h), in pieces of the chunk size: the error
// page, the size limit, the announced length (the body's own unless the
// test sets another), the sink, progress. An answer without a status fails
// as it is; an address with no answer fails as an unreachable host would.
// Safe from any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "platform/http.h"

namespace fake {

struct HttpRequest {
  platform::Text url;
  std::uint32_t connectTimeoutMs = 0;
  std::uint32_t inactivityTimeoutMs = 0;
  bool cancellable = false;
  std::int64_t maxBodyBytes = 0;
  platform::TransferLimits limits;
  bool streamed = false;       // the body was asked for piece by piece (a sink)
  std::int64_t rangeFrom = 0;  // "Range: bytes=N-" asked for, 0 when none
  platform::Text ifRange;
};

class FakeHttp : public platform::Http {
 public:
  using Handler = std::function<platform::HttpResult(const platform::Text& url)>;
  // A handler that sees the whole request (its range); the answer's
  // validator and range go to the caller's head as a real client's would.
  using RequestHandler = std::function<platform::HttpResult(const HttpRequest& request)>;

  platform::HttpResult get(const platform::Text& url, const platform::HttpOptions& options,
                           const platform::HttpProgress& progress) override;

  // An exact address's answer.
  void setAnswer(const platform::Text& url, platform::HttpResult result);
  void setHandler(const platform::Text& url, Handler handler);
  void setRequestHandler(const platform::Text& url, RequestHandler handler);
  // A 200 answer with this body; a failed one (status 0, an error text);
  // an answer with only a status (ok when 2xx).
  void setBody(const platform::Text& url, const platform::Text& body);
  void setStatus(const platform::Text& url, int status);
  void setUnreachable(const platform::Text& url);
  // The length the address's answer announces (HttpBody::kUnannounced for
  // none) instead of its body's size.
  void setAnnouncedLength(const platform::Text& url, std::int64_t length);
  // Answers every address that has no answer of its own.
  void setFallback(Handler handler);
  void clear();
  // Progress chunk size for onWork (default 16 KiB).
  void setChunkSize(std::size_t bytes);

  std::vector<HttpRequest> requests() const;
  int requestCount(const platform::Text& url) const;

 private:
  mutable std::mutex mutex_;
  std::map<platform::Text, RequestHandler> routes_;
  std::map<platform::Text, std::int64_t> announced_;
  RequestHandler fallback_;
  std::size_t chunkSize_ = 16 * 1024;
  std::vector<HttpRequest> requests_;
};

}  // namespace fake
