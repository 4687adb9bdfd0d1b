// Resource downloads on libcurl: one easy handle per call, the body handed
// to the sink as it arrives.
//
//  [x] certificate verification on (libcurl's default trust store)
//  [x] connect time-out; inactivity time-out measured by the progress
//      callback, from the start of the request
//  [x] cancel flag polled by the progress callback
//  [x] size limit: the announced length checked at the first body byte,
//      the received length at every piece
//  [x] redirects followed (at most 10), http and https only
//  [x] nothing thrown through libcurl: a failing sink or a failed
//      allocation in a callback fails the transfer
#include <curl/curl.h>

#include <chrono>
#include <exception>

#include "service/resource_http.h"

namespace hbnhelper {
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
  const platform::HttpOptions* options = nullptr;
  const platform::HttpProgress* progress = nullptr;
  const BodySink* sink = nullptr;
  std::uint64_t maxBytes = 0;
  std::uint64_t received = 0;
  bool begun = false;
  Clock::time_point lastActivity = Clock::now();
  curl_off_t lastReceived = 0;
  std::string failure;  // set by a callback that stopped the transfer
};

std::size_t takeBody(Transfer& t, const std::uint8_t* data, std::size_t length) {
  long status = 0;
  curl_easy_getinfo(t.handle, CURLINFO_RESPONSE_CODE, &status);
  t.lastActivity = Clock::now();
  if (!isSuccess(status)) return length;  // an error page: read and dropped
  if (!t.begun) {
    t.begun = true;
    curl_off_t total = -1;
    curl_easy_getinfo(t.handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &total);
    if (total > 0 && static_cast<std::uint64_t>(total) > t.maxBytes) {
      t.failure = tooLargeError(t.maxBytes);
      return 0;
    }
    if (t.progress->onBegin) t.progress->onBegin(total < 0 ? -1 : total);
  }
  if (length > t.maxBytes - t.received) {
    t.failure = tooLargeError(t.maxBytes);
    return 0;
  }
  if (!(*t.sink)(data, length)) {
    t.failure = "the body could not be stored";
    return 0;
  }
  t.received += length;
  if (t.progress->onWork) t.progress->onWork(static_cast<std::int64_t>(t.received));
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
    return 1;
  }
  return 0;
}

class CurlResourceHttp : public ResourceHttp {
 public:
  CurlResourceHttp() { curl_global_init(CURL_GLOBAL_DEFAULT); }
  ~CurlResourceHttp() override { curl_global_cleanup(); }
  CurlResourceHttp(const CurlResourceHttp&) = delete;
  CurlResourceHttp& operator=(const CurlResourceHttp&) = delete;

  DownloadResult get(const std::string& url, const platform::HttpOptions& options,
                     const platform::HttpProgress& progress, std::uint64_t maxBytes,
                     const BodySink& sink) override {
    DownloadResult result;
    try {
      perform(url, options, progress, maxBytes, sink, result);
    } catch (const std::exception& e) {
      result.ok = false;
      result.error = e.what();
    }
    return result;
  }

 private:
  static void perform(const std::string& url, const platform::HttpOptions& options,
                      const platform::HttpProgress& progress, std::uint64_t maxBytes,
                      const BodySink& sink, DownloadResult& result) {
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
    transfer.sink = &sink;
    transfer.maxBytes = maxBytes;
    char errorText[CURL_ERROR_SIZE] = {};

    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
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
    curl_easy_setopt(h, CURLOPT_PROXY, "");

    const CURLcode code = curl_easy_perform(h);
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    result.status = static_cast<int>(status);
    result.received = transfer.received;
    if (code == CURLE_OK && isSuccess(status)) {
      result.ok = true;
      if (!transfer.begun && progress.onBegin) progress.onBegin(0);  // an empty body
      if (progress.onEnd) progress.onEnd();
    } else if (!transfer.failure.empty()) {
      result.error = transfer.failure;
    } else if (code != CURLE_OK) {
      result.error = errorText[0] != '\0' ? errorText : curl_easy_strerror(code);
    } else {
      result.error = "HTTP status " + std::to_string(status);
    }
  }
};

}  // namespace

std::unique_ptr<ResourceHttp> nativeResourceHttp() { return std::make_unique<CurlResourceHttp>(); }

}  // namespace hbnhelper
