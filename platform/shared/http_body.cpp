#include "platform/shared/http_body.h"

#include <algorithm>

namespace platform {
namespace {

bool isSuccess(int status) { return status >= 200 && status < 300; }

// Room for the announced body at once (within reason), so that a large
// answer is not copied from buffer to buffer as it grows.
constexpr std::int64_t kMaxReserve = 256 * 1024 * 1024;

}  // namespace

HttpBody::HttpBody(const HttpOptions& options, const HttpProgress& progress, HttpResult& result)
    : options_(options), progress_(progress), result_(result) {}

bool HttpBody::fail(std::string why) {
  if (failure_.empty()) failure_ = std::move(why);
  return false;
}

bool HttpBody::begin(int status, std::int64_t announced) {
  if (begun_) return !stopped();
  begun_ = true;
  result_.status = status;
  announced_ = announced < 0 ? kUnannounced : announced;
  if (!isSuccess(status)) return fail("HTTP status " + std::to_string(status));
  const std::int64_t limit = options_.maxBodyBytes;
  if (limit > 0 && announced_ > limit)
    return fail("answer larger than " + std::to_string(limit) + " bytes");
  if (!options_.bodySink && announced_ > 0)
    result_.body.reserve(static_cast<std::size_t>(std::min(announced_, kMaxReserve)));
  if (progress_.onBegin) progress_.onBegin(announced_ < 0 ? 0 : announced_);
  return true;
}

bool HttpBody::whole() const { return announced_ >= 0 && result_.received >= announced_; }

bool HttpBody::take(const std::uint8_t* data, std::size_t size) {
  if (!begun_ || stopped() || whole()) return false;
  // Bytes past the announced length are not the body's.
  bool beyond = false;
  if (announced_ >= 0 && static_cast<std::int64_t>(size) > announced_ - result_.received) {
    size = static_cast<std::size_t>(announced_ - result_.received);
    beyond = true;
  }
  if (size == 0) return !beyond;
  const std::int64_t received = result_.received + static_cast<std::int64_t>(size);
  const std::int64_t limit = options_.maxBodyBytes;
  if (limit > 0 && received > limit)
    return fail("answer larger than " + std::to_string(limit) + " bytes");
  if (options_.bodySink) {
    if (!options_.bodySink(data, size)) return fail("the body could not be stored");
  } else {
    result_.body.insert(result_.body.end(), data, data + size);
  }
  result_.received = received;
  if (progress_.onWork) progress_.onWork(received);
  return !beyond;
}

void HttpBody::finish(const std::string& transportError, bool timedOut) {
  if (!stopped() && transportError.empty() && begun_ && announced_ >= 0 &&
      result_.received < announced_)
    fail("answer shorter than announced: " + std::to_string(result_.received) + " of " +
         std::to_string(announced_) + " bytes");
  if (!stopped() && transportError.empty() && !begun_) fail("no answer");
  if (stopped()) {
    result_.error = failure_;
  } else if (!transportError.empty()) {
    result_.error = transportError;
    result_.timedOut = timedOut;
  } else {
    result_.ok = true;
    result_.error.clear();
    if (progress_.onEnd) progress_.onEnd();
    return;
  }
  result_.ok = false;
  result_.body.clear();
}

}  // namespace platform
