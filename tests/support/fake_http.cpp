/*
 * Answers HTTP requests from tables that a test fills, with no network involved. The setters for a
 * body, a status or an unreachable host wrap their answer in a handler and end in one route table
 * keyed by the exact URL. get() logs the request, takes the URL's route or else the fallback, and
 * plays the answer in chunks through the shared HttpBody rules. One mutex guards the tables, the
 * chunk size and the log, which outlive single requests until clear() empties all but the chunk
 * size.
 */
#include "tests/support/fake_http.h"

#include <algorithm>
#include <optional>

#include "platform/shared/http_body.h"

namespace fake {
namespace {

bool cancelled(const platform::HttpOptions& options) {
  return options.cancel != nullptr && options.cancel->load();
}

platform::HttpResult cancelledResult() {
  platform::HttpResult result;
  result.error = "cancelled";  // as the real clients say it
  return result;
}

}  // namespace

platform::HttpResult FakeHttp::get(const platform::Text& url, const platform::HttpOptions& options,
                                   const platform::HttpProgress& progress) {
  RequestHandler handler;
  HttpRequest request;
  std::size_t chunkSize = 0;
  std::optional<std::int64_t> announced;
  {
    // The handler is copied out under the lock but runs after its release, so it may itself call
    // setAnswer() or requests().
    std::lock_guard lock(mutex_);
    request = {url,
               options.connectTimeoutMs,
               options.inactivityTimeoutMs,
               options.cancel != nullptr,
               options.maxBodyBytes,
               options.limits,
               static_cast<bool>(options.bodySink),
               options.rangeFrom,
               options.ifRange};
    // Logged before the first cancel check, so a request cancelled from the start still counts.
    requests_.push_back(request);
    auto it = routes_.find(url);
    handler = it != routes_.end() ? it->second : fallback_;
    chunkSize = chunkSize_;
    if (auto length = announced_.find(url); length != announced_.end()) announced = length->second;
  }
  if (cancelled(options)) return cancelledResult();
  platform::HttpResult answer;
  if (handler) {
    answer = handler(request);
  } else {
    answer.error = "fake: no answer for " + url;
  }
  // No status: the answer never came (a connection refused, a time-out); a
  // failure with a 2xx status is one the test makes up. Both stand as given.
  const bool success = answer.status >= 200 && answer.status < 300;
  // A failure with another status, say 404, goes on through the body rules; the answer's own ok
  // and error are not carried over.
  if (!answer.ok && (answer.status == 0 || success)) return answer;
  if (answer.ok && answer.status == 0) answer.status = 200;

  // What came is played to the body's rules as a real client's transfer.
  platform::HttpResult result;
  platform::HttpBody body(options, progress, result);
  result.validator = answer.validator;
  result.rangeStart = answer.rangeStart;
  result.fullLength = answer.fullLength;
  // What follows the announced length is not the body: the rules end it
  // there, as they do for a carrier that hands more.
  const auto size = static_cast<std::int64_t>(answer.body.size());
  // With a 10-byte body announced as 20, the loop hands over 10 bytes and finish() is reached 10
  // short.
  if (body.begin(answer.status, announced.value_or(size))) {
    std::int64_t taken = 0;
    while (taken < size) {
      // Checked before each piece, so a cancel raised during the transfer takes effect at the next
      // one and drops the result built so far.
      if (cancelled(options)) return cancelledResult();
      // A 10-byte body with chunk size 4 goes out as 4, 4 and 2.
      const auto piece = std::min<std::int64_t>(size - taken, static_cast<std::int64_t>(chunkSize));
      if (!body.take(answer.body.data() + taken, static_cast<std::size_t>(piece))) break;
      taken += piece;
    }
  }
  body.finish({}, false);
  return result;
}

void FakeHttp::setAnswer(const platform::Text& url, platform::HttpResult result) {
  setHandler(url, [result = std::move(result)](const platform::Text&) { return result; });
}

void FakeHttp::setHandler(const platform::Text& url, Handler handler) {
  setRequestHandler(url, [handler = std::move(handler)](const HttpRequest& request) {
    return handler(request.url);
  });
}

void FakeHttp::setRequestHandler(const platform::Text& url, RequestHandler handler) {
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
  // Status 0 makes get() return this as it stands, bypassing the body rules.
  setAnswer(url, {false, 0, {}, "fake: cannot connect to " + url});
}

void FakeHttp::setAnnouncedLength(const platform::Text& url, std::int64_t length) {
  std::lock_guard lock(mutex_);
  // Kept apart from the routes, so it survives a new answer for the same URL.
  announced_[url] = length;
}

void FakeHttp::setFallback(Handler handler) {
  std::lock_guard lock(mutex_);
  fallback_ = [handler = std::move(handler)](const HttpRequest& request) {
    return handler(request.url);
  };
}

void FakeHttp::clear() {
  std::lock_guard lock(mutex_);
  routes_.clear();
  announced_.clear();
  fallback_ = nullptr;
  requests_.clear();
}

void FakeHttp::setChunkSize(std::size_t bytes) {
  std::lock_guard lock(mutex_);
  // A chunk of 0 would keep the loop in get() from advancing.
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
