#include "platform/shared/http_body.h"

#include <algorithm>

namespace platform {
namespace {

bool isSuccess(int status) { return status >= 200 && status < 300; }

// Room for the announced body at once (within reason), so that a large
// answer is not copied from buffer to buffer as it grows.
constexpr std::int64_t kMaxReserve = 256 * 1024 * 1024;

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() &&
         (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
    text.remove_suffix(1);
  return text;
}

// A validator is stored and sent back: nothing that could end a line or a
// header, and of a sensible size.
bool fitToKeep(std::string_view text) {
  if (text.empty() || text.size() > 256) return false;
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c <= 0x7e; });
}

// A decimal number of at most 18 digits; -1 when it is not one.
std::int64_t numberOf(std::string_view text) {
  if (text.empty() || text.size() > 18) return -1;
  std::int64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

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
  if (limit > 0 && announced_ > limit) {
    result_.tooLarge = true;
    return fail("answer larger than " + std::to_string(limit) + " bytes");
  }
  if (options_.onHead && !options_.onHead(result_)) return fail("the answer was not wanted");
  if (!options_.bodySink && announced_ > 0)
    result_.body.reserve(static_cast<std::size_t>(std::min(announced_, kMaxReserve)));
  if (progress_.onBegin) progress_.onBegin(announced_ < 0 ? 0 : announced_);
  return true;
}

void HttpBody::setHeaders(std::string_view etag, std::string_view lastModified,
                          std::string_view contentRange) {
  etag = trimmed(etag);
  lastModified = trimmed(lastModified);
  result_.validator.clear();
  if (fitToKeep(etag)) {
    result_.validator = std::string(etag);
  } else if (fitToKeep(lastModified)) {
    result_.validator = std::string(lastModified);
  }
  result_.rangeStart = result_.fullLength = -1;
  contentRange = trimmed(contentRange);
  if (!contentRange.starts_with("bytes ")) return;
  contentRange.remove_prefix(6);
  const std::size_t dash = contentRange.find('-');
  const std::size_t slash = contentRange.find('/');
  if (dash == std::string_view::npos || slash == std::string_view::npos || slash < dash) return;
  const std::int64_t first = numberOf(trimmed(contentRange.substr(0, dash)));
  const std::int64_t last = numberOf(trimmed(contentRange.substr(dash + 1, slash - dash - 1)));
  const std::string_view lengthText = trimmed(contentRange.substr(slash + 1));
  const std::int64_t length = lengthText == "*" ? -1 : numberOf(lengthText);
  if (first < 0 || last < first || (length >= 0 && last >= length)) return;
  result_.rangeStart = first;
  result_.fullLength = length;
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
  if (limit > 0 && received > limit) {
    result_.tooLarge = true;
    return fail("answer larger than " + std::to_string(limit) + " bytes");
  }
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
