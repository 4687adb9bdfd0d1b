#include "tests/support/fake_http.h"

#include <algorithm>

namespace fake {
namespace {

bool cancelled(const platform::HttpOptions& options) {
  return options.cancel != nullptr && options.cancel->load();
}

platform::HttpResult cancelledResult() {
  platform::HttpResult result;
  result.error = "fake: the transfer was cancelled";
  return result;
}

}  // namespace

platform::HttpResult FakeHttp::get(const platform::Text& url, const platform::HttpOptions& options,
                                   const platform::HttpProgress& progress) {
  Handler handler;
  std::size_t chunkSize = 0;
  {
    std::lock_guard lock(mutex_);
    requests_.push_back({url, options.connectTimeoutMs, options.inactivityTimeoutMs,
                         options.cancel != nullptr, options.maxBodyBytes, options.limits});
    auto it = routes_.find(url);
    handler = it != routes_.end() ? it->second : fallback_;
    chunkSize = chunkSize_;
  }
  if (cancelled(options)) return cancelledResult();
  platform::HttpResult result;
  if (handler) {
    result = handler(url);
  } else {
    result.error = "fake: no answer for " + url;
  }
  if (!result.ok) return result;

  const auto total = static_cast<std::int64_t>(result.body.size());
  if (options.maxBodyBytes > 0 && total > options.maxBodyBytes) {
    platform::HttpResult refused;
    refused.status = result.status;
    refused.error = "answer larger than " + std::to_string(options.maxBodyBytes) + " bytes";
    return refused;
  }
  if (progress.onBegin) progress.onBegin(total);
  std::int64_t received = 0;
  do {
    if (cancelled(options)) return cancelledResult();
    received = std::min<std::int64_t>(total, received + static_cast<std::int64_t>(chunkSize));
    if (progress.onWork) progress.onWork(received);
  } while (received < total);
  if (progress.onEnd) progress.onEnd();
  result.received = total;
  if (options.bodySink) {
    if (total > 0 && !options.bodySink(result.body.data(), result.body.size())) {
      platform::HttpResult refused;
      refused.status = result.status;
      refused.error = "the body could not be stored";
      return refused;
    }
    result.body.clear();
  }
  return result;
}

void FakeHttp::setAnswer(const platform::Text& url, platform::HttpResult result) {
  setHandler(url, [result = std::move(result)](const platform::Text&) { return result; });
}

void FakeHttp::setHandler(const platform::Text& url, Handler handler) {
  std::lock_guard lock(mutex_);
  routes_[url] = std::move(handler);
}

void FakeHttp::setBody(const platform::Text& url, const platform::Text& body) {
  setAnswer(url, {true, 200, platform::Bytes(body.begin(), body.end()), {}});
}

void FakeHttp::setStatus(const platform::Text& url, int status) {
  const bool ok = status >= 200 && status < 300;
  setAnswer(url, {ok, status, {}, ok ? "" : "HTTP status " + std::to_string(status)});
}

void FakeHttp::setUnreachable(const platform::Text& url) {
  setAnswer(url, {false, 0, {}, "fake: cannot connect to " + url});
}

void FakeHttp::setFallback(Handler handler) {
  std::lock_guard lock(mutex_);
  fallback_ = std::move(handler);
}

void FakeHttp::clear() {
  std::lock_guard lock(mutex_);
  routes_.clear();
  fallback_ = nullptr;
  requests_.clear();
}

void FakeHttp::setChunkSize(std::size_t bytes) {
  std::lock_guard lock(mutex_);
  chunkSize_ = std::max<std::size_t>(1, bytes);
}

std::vector<HttpRequest> FakeHttp::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

int FakeHttp::requestCount(const platform::Text& url) const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(
      std::count_if(requests_.begin(), requests_.end(),
                    [&](const HttpRequest& request) { return request.url == url; }));
}

}  // namespace fake
