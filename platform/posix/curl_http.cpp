// HTTP GET on libcurl: one easy handle per request, so calls from several
// threads never share state.
//
//  [x] certificate verification on (libcurl's default trust store)
//  [x] connect time-out; inactivity time-out measured by the progress
//      callback in milliseconds, from the start of the request
//  [x] speed floor and deadline: libcurl's own low-speed limit (its period
//      in whole seconds, rounded up) and overall time-out; each ends the
//      transfer as a time-out
//  [x] cancel flag polled by the progress callback
//  [x] redirects followed (at most 10), http and https only
//  [x] progress: onBegin with the announced length (0 when none) at the
//      first body byte, onWork after every received piece, onEnd on success
//  [x] body limit: an announced or received body above maxBodyBytes fails
//      before it is taken
//  [x] the body into the result, or piece by piece into the caller's sink
//  [x] nothing thrown through libcurl: a failing sink or a failed
//      allocation in a callback fails the request
//  [x] proxy from the environment, or none at all
#include "platform/posix/curl_http.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <memory>
#include <string>

namespace platform::posix {
namespace {

using Clock = std::chrono::steady_clock;

struct EasyDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;

bool isSuccess(long status) { return status >= 200 && status < 300; }

// What the callbacks of one transfer share.
struct Transfer {
  CURL* handle = nullptr;
  const HttpOptions* options = nullptr;
  const HttpProgress* progress = nullptr;
  Bytes* body = nullptr;  // where the body goes without a sink
  std::int64_t received = 0;
  bool begun = false;
  Clock::time_point lastActivity = Clock::now();
  curl_off_t lastReceived = 0;
  std::string failure;    // set by a callback that stopped the transfer
  bool timedOut = false;  // the callback's failure is the inactivity time-out
};

std::string tooLarge(std::int64_t limit) {
  return "answer larger than " + std::to_string(limit) + " bytes";
}

std::size_t takeBody(Transfer& t, const std::uint8_t* data, std::size_t length) {
  long status = 0;
  curl_easy_getinfo(t.handle, CURLINFO_RESPONSE_CODE, &status);
  t.lastActivity = Clock::now();
  if (!isSuccess(status)) return length;  // an error page: read and dropped
  const std::int64_t limit = t.options->maxBodyBytes;
  if (!t.begun) {
    t.begun = true;
    curl_off_t total = -1;
    curl_easy_getinfo(t.handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &total);
    if (limit > 0 && total > limit) {
      t.failure = tooLarge(limit);
      return 0;
    }
    // Room for the announced body at once (within reason), so that a large
    // download is not copied from buffer to buffer as it grows.
    constexpr curl_off_t kMaxReserve = 256 * 1024 * 1024;
    if (!t.options->bodySink && total > 0)
      t.body->reserve(static_cast<std::size_t>(std::min(total, kMaxReserve)));
    if (t.progress->onBegin) t.progress->onBegin(total < 0 ? 0 : total);
  }
  if (limit > 0 && static_cast<std::int64_t>(length) > limit - t.received) {
    t.failure = tooLarge(limit);
    return 0;
  }
  if (t.options->bodySink) {
    if (!t.options->bodySink(data, length)) {
      t.failure = "the body could not be stored";
      return 0;
    }
  } else {
    t.body->insert(t.body->end(), data, data + length);
  }
  t.received += static_cast<std::int64_t>(length);
  if (t.progress->onWork) t.progress->onWork(t.received);
  return length;
}

std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  try {
    return takeBody(t, reinterpret_cast<const std::uint8_t*>(data), size * count);
  } catch (const std::exception& e) {
    t.failure = e.what();
    return 0;
  }
}

int onProgress(void* user, curl_off_t, curl_off_t received, curl_off_t, curl_off_t) {
  auto& t = *static_cast<Transfer*>(user);
  if (t.options->cancel != nullptr && t.options->cancel->load()) {
    t.failure = "cancelled";
    return 1;
  }
  const auto now = Clock::now();
  if (received != t.lastReceived) {
    t.lastReceived = received;
    t.lastActivity = now;
  }
  if (t.options->inactivityTimeoutMs > 0 &&
      now - t.lastActivity >= std::chrono::milliseconds(t.options->inactivityTimeoutMs)) {
    t.failure = "no data for " + std::to_string(t.options->inactivityTimeoutMs) + " ms";
    t.timedOut = true;
    return 1;
  }
  return 0;
}

}  // namespace

CurlHttp::CurlHttp(Proxy proxy) : proxy_(proxy) { curl_global_init(CURL_GLOBAL_DEFAULT); }

CurlHttp::~CurlHttp() { curl_global_cleanup(); }

HttpResult CurlHttp::get(const Text& url, const HttpOptions& options,
                         const HttpProgress& progress) {
  HttpResult result;
  try {
    perform(url, options, progress, result);
  } catch (const std::exception& e) {
    result.ok = false;
    result.body.clear();
    result.error = e.what();
  }
  return result;
}

void CurlHttp::perform(const Text& url, const HttpOptions& options, const HttpProgress& progress,
                       HttpResult& result) {
  EasyHandle easy(curl_easy_init());
  if (!easy) {
    result.error = "curl_easy_init failed";
    return;
  }
  CURL* h = easy.get();
  Transfer transfer;
  transfer.handle = h;
  transfer.options = &options;
  transfer.progress = &progress;
  transfer.body = &result.body;
  char errorText[CURL_ERROR_SIZE] = {};

  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
  // Web addresses only, also after a redirect: no file:// or other schemes.
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connectTimeoutMs));
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &onBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &onProgress);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
  if (proxy_ == Proxy::None) curl_easy_setopt(h, CURLOPT_PROXY, "");
  const TransferLimits& limits = options.limits;
  if (limits.lowSpeedBytesPerSecond > 0 && limits.lowSpeedPeriodMs > 0) {
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(limits.lowSpeedBytesPerSecond));
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME,
                     static_cast<long>((limits.lowSpeedPeriodMs + 999) / 1000));
  }
  if (limits.deadlineMs > 0)
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.deadlineMs));

  const CURLcode code = curl_easy_perform(h);
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  result.status = static_cast<int>(status);
  result.received = transfer.received;
  if (code == CURLE_OK && isSuccess(status)) {
    result.ok = true;
    if (!transfer.begun && progress.onBegin) progress.onBegin(0);  // an empty body
    if (progress.onEnd) progress.onEnd();
    return;
  }
  result.body.clear();
  result.timedOut = transfer.timedOut || code == CURLE_OPERATION_TIMEDOUT;
  if (!transfer.failure.empty()) {
    result.error = transfer.failure;
  } else if (code != CURLE_OK) {
    result.error = errorText[0] != '\0' ? errorText : curl_easy_strerror(code);
  } else {
    result.error = "HTTP status " + std::to_string(status);
  }
}

}  // namespace platform::posix
