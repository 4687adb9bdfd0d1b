// The fake HTTP client: answers from a table the test fills (a fixed answer
// or a handler per address), records every request, and reports progress
// for answers that are ok (onBegin with the body size, onWork in chunks,
// onEnd). A body above the request's limit fails as a real client's does. An address with no answer
// fails as an unreachable host would. Safe from any thread.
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
};

class FakeHttp : public platform::Http {
 public:
  using Handler = std::function<platform::HttpResult(const platform::Text& url)>;

  platform::HttpResult get(const platform::Text& url, const platform::HttpOptions& options,
                           const platform::HttpProgress& progress) override;

  // An exact address's answer.
  void setAnswer(const platform::Text& url, platform::HttpResult result);
  void setHandler(const platform::Text& url, Handler handler);
  // A 200 answer with this body; a failed one (status 0, an error text);
  // an answer with only a status (ok when 2xx).
  void setBody(const platform::Text& url, const platform::Text& body);
  void setStatus(const platform::Text& url, int status);
  void setUnreachable(const platform::Text& url);
  // Answers every address that has no answer of its own.
  void setFallback(Handler handler);
  void clear();
  // Progress chunk size for onWork (default 16 KiB).
  void setChunkSize(std::size_t bytes);

  std::vector<HttpRequest> requests() const;
  int requestCount(const platform::Text& url) const;

 private:
  mutable std::mutex mutex_;
  std::map<platform::Text, Handler> routes_;
  Handler fallback_;
  std::size_t chunkSize_ = 16 * 1024;
  std::vector<HttpRequest> requests_;
};

}  // namespace fake
