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
//  [x] the body's rules (platform/shared/http_body.h): error pages not
//      taken, the size limit, the announced length, the sink, progress
//  [x] nothing thrown through libcurl: a failing sink or a failed
//      allocation in a callback fails the request
//  [x] proxy from the environment, or none at all
//  [x] a range from a byte on (Range, If-Range); the final answer's
//      validator (ETag, Last-Modified) and Content-Range
#include "platform/posix/curl_http.h"

#include <curl/curl.h>

#include <cctype>
#include <chrono>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include "platform/shared/http_body.h"
#include "platform/shared/http_guard.h"

namespace platform::posix {
namespace {

using Clock = std::chrono::steady_clock;

struct EasyDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;

struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, ListDeleter>;

// What the callbacks of one transfer share.
struct Transfer {
  CURL* handle = nullptr;
  const HttpOptions* options = nullptr;
  HttpBody* body = nullptr;
  Clock::time_point lastActivity = Clock::now();
  curl_off_t lastReceived = 0;
  std::string failure;    // set by the progress callback when it stopped the transfer
  bool timedOut = false;  // that failure is the inactivity time-out
  // The headers of the latest answer (a redirect's give way to the next).
  std::string etag;
  std::string lastModified;
  std::string contentRange;
};

// The final answer's status and announced length (-1 when none).
void beginBody(Transfer& t) {
  long status = 0;
  curl_easy_getinfo(t.handle, CURLINFO_RESPONSE_CODE, &status);
  curl_off_t total = -1;
  curl_easy_getinfo(t.handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &total);
  t.body->setHeaders(t.etag, t.lastModified, t.contentRange);
  t.body->begin(static_cast<int>(status), total);
}

std::size_t takeBody(Transfer& t, const std::uint8_t* data, std::size_t length) {
  t.lastActivity = Clock::now();
  if (!t.body->begun()) beginBody(t);
  return t.body->take(data, length) ? length : 0;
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

// One header line; a status line starts the headers of another answer.
std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const std::size_t length = size * count;
  try {
    const std::string_view line(data, length);
    if (line.starts_with("HTTP/")) {
      t.etag.clear();
      t.lastModified.clear();
      t.contentRange.clear();
      return length;
    }
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return length;
    std::string name(line.substr(0, colon));
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string_view value = line.substr(colon + 1);
    if (name == "etag") t.etag = value;
    if (name == "last-modified") t.lastModified = value;
    if (name == "content-range") t.contentRange = value;
  } catch (const std::exception& e) {
    t.failure = e.what();
    return 0;
  }
  return length;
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
  return guardedTransfer([&](HttpResult& result) { perform(url, options, progress, result); });
}

void CurlHttp::perform(const Text& url, const HttpOptions& options, const HttpProgress& progress,
                       HttpResult& result) {
  EasyHandle easy(curl_easy_init());
  if (!easy) {
    result.error = "curl_easy_init failed";
    return;
  }
  CURL* h = easy.get();
  HttpBody body(options, progress, result);
  Transfer transfer;
  transfer.handle = h;
  transfer.options = &options;
  transfer.body = &body;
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
  // Pieces as large as curl(1) takes them: fewer calls into the body's rules
  // and the sink for a large download.
  curl_easy_setopt(h, CURLOPT_BUFFERSIZE, 100L * 1024);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &onBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &onHeader);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer);
  HeaderList headers;
  std::string range;
  if (options.rangeFrom > 0) {
    range = std::to_string(options.rangeFrom) + "-";
    curl_easy_setopt(h, CURLOPT_RANGE, range.c_str());
    if (!options.ifRange.empty()) {
      const std::string ifRange = "If-Range: " + options.ifRange;
      headers.reset(curl_slist_append(nullptr, ifRange.c_str()));
      if (!headers) {
        result.error = "curl_slist_append failed";
        return;
      }
      curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    }
  }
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
  // A body that is complete without a byte of it (empty, or an error page
  // without one) has not been begun yet.
  if (code == CURLE_OK && !body.begun()) beginBody(transfer);
  std::string failure = transfer.failure;
  // A piece the body's rules refused, a body whole at its announced length,
  // or one that ended before it, is theirs to judge.
  const bool bodysOwn = (code == CURLE_WRITE_ERROR && (body.stopped() || body.whole())) ||
                        (code == CURLE_PARTIAL_FILE && body.announced());
  if (failure.empty() && code != CURLE_OK && !bodysOwn)
    failure = errorText[0] != '\0' ? errorText : curl_easy_strerror(code);
  body.finish(failure, transfer.timedOut || code == CURLE_OPERATION_TIMEDOUT);
}

}  // namespace platform::posix
