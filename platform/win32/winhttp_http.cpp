// HTTP GET on WinHTTP in asynchronous mode: one session, connection and
// request per call, the calling thread waiting for each completion. Waiting
// this way lets the cancel flag and the inactivity time-out end a transfer at
// any moment (a handle closed from another thread does not wake a blocked
// synchronous call everywhere). Kept apart from every file that includes
// wininet.h.
//
//  [x] connect time-out (WinHTTP's resolve and connect time-outs)
//  [x] inactivity time-out: no completion for that long ends the transfer
//  [x] speed floor and deadline (TransferLimitWatch, WinHTTP has neither),
//      checked at every poll; like the time-outs they end the transfer as a
//      time-out
//  [x] cancel flag, polled every 20 ms while waiting
//  [x] redirects followed (WinHTTP's default policy), no response caching
//  [x] the body's rules (platform/shared/http_body.h): error pages not
//      read, the size limit, the announced length, the sink, progress;
//      nothing thrown to the caller
//  [x] proxy: the one the player set for the current user in Internet Options
//      (automatic detection, a configuration script, a named proxy and its bypass
//      list), as the pages in the IE control use it; or none
//  [x] certificate verification: WinHTTP's default for https
//  [x] a range from a byte on (Range, If-Range); the final answer's
//      validator (ETag, Last-Modified) and Content-Range
#include "platform/win32/winhttp_http.h"

// clang-format off
#include <windows.h>
#include <winhttp.h>
// clang-format on

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/shared/http_body.h"
#include "platform/shared/http_guard.h"
#include "platform/shared/transfer_limit_watch.h"
#include "platform/win32/wide.h"
#include "platform/win32/winhttp_proxy.h"

namespace platform::win32 {
namespace {

using Clock = std::chrono::steady_clock;

struct InternetHandle {
  HINTERNET handle = nullptr;
  explicit InternetHandle(HINTERNET h) : handle(h) {}
  ~InternetHandle() {
    if (handle != nullptr) WinHttpCloseHandle(handle);
  }
  InternetHandle(const InternetHandle&) = delete;
  InternetHandle& operator=(const InternetHandle&) = delete;
  explicit operator bool() const { return handle != nullptr; }
};

// Wine's WinHTTP reports a receive time-out with the socket's own error.
constexpr DWORD kSocketTimedOut = 10060;  // WSAETIMEDOUT

bool isTimeOut(DWORD code) { return code == ERROR_WINHTTP_TIMEOUT || code == kSocketTimedOut; }

std::string errorText(const char* step, DWORD code) {
  if (isTimeOut(code)) return std::string(step) + ": timed out";
  if (code == ERROR_WINHTTP_CANNOT_CONNECT) return std::string(step) + ": cannot connect";
  return std::string(step) + " failed, error " + std::to_string(code);
}

// What the status callback reports to the waiting thread, and the buffer
// WinHTTP reads the body into. A read that a cancel or a time-out leaves
// pending still writes into its buffer when it ends, which may be after the
// transfer has returned: the buffer lives here, as long as the callback's
// reference, which goes only with WinHTTP's last call for the request
// (HANDLE_CLOSING).
struct Completion {
  std::mutex mutex;
  std::condition_variable changed;
  bool completed = false;  // the pending operation has finished
  DWORD error = 0;         // its error, 0 on success
  DWORD bytesRead = 0;
  std::vector<std::uint8_t> readBuffer = std::vector<std::uint8_t>(64 * 1024);

  void finish(DWORD errorCode, DWORD bytes) {
    std::lock_guard lock(mutex);
    completed = true;
    error = errorCode;
    bytesRead = bytes;
    changed.notify_all();
  }
};

// The callback's own reference to the Completion: WinHTTP may call back long
// after the caller has gone (a cancelled read can stay blocked in WinHTTP
// until its receive time-out), and HANDLE_CLOSING is the last call.
using CallbackReference = std::shared_ptr<Completion>;

void CALLBACK onStatus(HINTERNET, DWORD_PTR context, DWORD status, LPVOID info, DWORD length) {
  auto* reference = reinterpret_cast<CallbackReference*>(context);
  if (reference == nullptr) return;
  Completion* c = reference->get();
  switch (status) {
    case WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE:
    case WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE:
      c->finish(0, 0);
      break;
    case WINHTTP_CALLBACK_STATUS_READ_COMPLETE:
      c->finish(0, length);
      break;
    case WINHTTP_CALLBACK_STATUS_DATA_AVAILABLE:
      c->finish(0, info != nullptr ? *static_cast<const DWORD*>(info) : 0);
      break;
    case WINHTTP_CALLBACK_STATUS_REQUEST_ERROR: {
      const auto* result = static_cast<const WINHTTP_ASYNC_RESULT*>(info);
      c->finish(result != nullptr && result->dwError != 0 ? result->dwError : ERROR_GEN_FAILURE, 0);
      break;
    }
    case WINHTTP_CALLBACK_STATUS_HANDLE_CLOSING:
      // Takes back the reference that Request handed over.
      std::unique_ptr<CallbackReference>{reference}.reset();
      break;
    default:
      break;
  }
}

// One asynchronous request and the waits for its completions.
class Request {
 public:
  Request(HINTERNET handle, const HttpOptions& options)
      : handle_(handle), options_(options), limits_(options.limits, Clock::now()) {
    auto reference = std::make_unique<CallbackReference>(completion_);
    CallbackReference* context = reference.get();
    if (WinHttpSetOption(handle_, WINHTTP_OPTION_CONTEXT_VALUE, &context, sizeof(context)) &&
        WinHttpSetStatusCallback(
            handle_, &onStatus,
            WINHTTP_CALLBACK_FLAG_ALL_COMPLETIONS | WINHTTP_CALLBACK_FLAG_HANDLES,
            0) != WINHTTP_INVALID_STATUS_CALLBACK) {
      reference.release();  // owned by the callback from now on
      ready_ = true;
    }
  }
  // The callback's reference keeps the Completion for calls still to come.
  ~Request() { WinHttpCloseHandle(handle_); }
  Request(const Request&) = delete;
  Request& operator=(const Request&) = delete;

  HINTERNET handle() const { return handle_; }
  // Whether the callback holds its reference: without it no completion
  // would arrive, and nothing would keep the read buffer for a pending read.
  bool ready() const { return ready_; }
  // The body's read buffer (see Completion).
  std::vector<std::uint8_t>& readBuffer() { return completion_->readBuffer; }

  // Before starting an operation.
  void arm() {
    std::lock_guard lock(completion_->mutex);
    completion_->completed = false;
    completion_->error = 0;
    completion_->bytesRead = 0;
  }

  // Waits for the armed operation, received being the body bytes taken so
  // far. Empty on success, else the error text.
  std::string wait(const char* step, DWORD& bytesRead, std::int64_t received) {
    const auto limit = std::chrono::milliseconds(options_.inactivityTimeoutMs);
    const auto start = Clock::now();
    std::unique_lock lock(completion_->mutex);
    for (;;) {
      // The limits hold between reads as well as during one.
      if (std::string slow = limits_.check(Clock::now(), received); !slow.empty()) {
        timedOut_ = true;
        return slow;
      }
      if (completion_->completed) break;
      if (options_.cancel != nullptr && options_.cancel->load()) return "cancelled";
      if (options_.inactivityTimeoutMs > 0 && Clock::now() - start >= limit) {
        timedOut_ = true;
        return "no data for " + std::to_string(options_.inactivityTimeoutMs) + " ms";
      }
      completion_->changed.wait_for(lock, std::chrono::milliseconds(20));
    }
    bytesRead = completion_->bytesRead;
    if (isTimeOut(completion_->error)) timedOut_ = true;
    return completion_->error == 0 ? std::string() : errorText(step, completion_->error);
  }

  // Whether the last failed wait was a time-out.
  bool timedOut() const { return timedOut_; }

 private:
  HINTERNET handle_;
  const HttpOptions& options_;
  TransferLimitWatch limits_;
  bool ready_ = false;
  bool timedOut_ = false;
  std::shared_ptr<Completion> completion_ = std::make_shared<Completion>();
};

// The Range and If-Range lines of a resumed download, empty for a whole one.
std::wstring rangeHeaders(const HttpOptions& options) {
  if (options.rangeFrom <= 0) return {};
  std::string lines = "Range: bytes=" + std::to_string(options.rangeFrom) + "-\r\n";
  if (!options.ifRange.empty()) lines += "If-Range: " + options.ifRange + "\r\n";
  return std::wstring(lines.begin(), lines.end());  // printable ASCII only
}

// One header of the answer, empty when it has none.
std::string headerOf(HINTERNET handle, DWORD query) {
  std::wstring value(512, L'\0');
  DWORD size = static_cast<DWORD>(value.size() * sizeof(wchar_t));
  if (!WinHttpQueryHeaders(handle, query, WINHTTP_HEADER_NAME_BY_INDEX, value.data(), &size,
                           WINHTTP_NO_HEADER_INDEX))
    return {};
  value.resize(size / sizeof(wchar_t));
  return narrow(value);
}

// Sends the request and takes its answer into the body; the failure of the
// transfer itself (empty when the answer ended as the connection did).
// received: the body bytes taken so far, for the transfer limits.
std::string receive(Request& request, HttpBody& body, const std::int64_t& received,
                    const std::wstring& headers) {
  HINTERNET handle = request.handle();
  if (!request.ready()) return errorText("WinHttpSetStatusCallback", GetLastError());
  DWORD read = 0;
  request.arm();
  if (!WinHttpSendRequest(handle, headers.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : headers.c_str(),
                          headers.empty() ? 0 : static_cast<DWORD>(headers.size()),
                          WINHTTP_NO_REQUEST_DATA, 0, 0, 0))
    return errorText("WinHttpSendRequest", GetLastError());
  if (std::string error = request.wait("WinHttpSendRequest", read, 0); !error.empty()) return error;
  request.arm();
  if (!WinHttpReceiveResponse(handle, nullptr))
    return errorText("WinHttpReceiveResponse", GetLastError());
  if (std::string error = request.wait("WinHttpReceiveResponse", read, 0); !error.empty())
    return error;

  DWORD status = 0;
  DWORD size = sizeof(status);
  if (!WinHttpQueryHeaders(handle, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                           WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX))
    return errorText("WinHttpQueryHeaders", GetLastError());
  DWORD length = 0;
  size = sizeof(length);
  const bool known =
      WinHttpQueryHeaders(handle, WINHTTP_QUERY_CONTENT_LENGTH | WINHTTP_QUERY_FLAG_NUMBER,
                          WINHTTP_HEADER_NAME_BY_INDEX, &length, &size, WINHTTP_NO_HEADER_INDEX);
  body.setHeaders(headerOf(handle, WINHTTP_QUERY_ETAG),
                  headerOf(handle, WINHTTP_QUERY_LAST_MODIFIED),
                  headerOf(handle, WINHTTP_QUERY_CONTENT_RANGE));
  if (!body.begin(static_cast<int>(status),
                  known ? static_cast<std::int64_t>(length) : HttpBody::kUnannounced))
    return {};  // an error page or a body too large: not read

  std::vector<std::uint8_t>& buffer = request.readBuffer();
  for (;;) {
    // What has arrived first: a read of the whole buffer may wait until it
    // is full (Wine's does), and the speed floor must see every byte.
    request.arm();
    if (!WinHttpQueryDataAvailable(handle, nullptr))
      return errorText("WinHttpQueryDataAvailable", GetLastError());
    DWORD available = 0;
    if (std::string error = request.wait("WinHttpQueryDataAvailable", available, received);
        !error.empty())
      return error;
    if (available == 0) return {};  // the end of the body
    request.arm();
    const DWORD wanted = std::min<DWORD>(available, static_cast<DWORD>(buffer.size()));
    if (!WinHttpReadData(handle, buffer.data(), wanted, nullptr))
      return errorText("WinHttpReadData", GetLastError());
    if (std::string error = request.wait("WinHttpReadData", read, received); !error.empty())
      return error;
    if (read == 0) return {};
    // A refused piece, or the body whole at its announced length.
    if (!body.take(buffer.data(), read)) return {};
  }
}

}  // namespace

WinHttpHttp::WinHttpHttp(Proxy proxy) : proxy_(proxy) {}

HttpResult WinHttpHttp::get(const Text& url, const HttpOptions& options,
                            const HttpProgress& progress) {
  HttpResult result =
      guardedTransfer([&](HttpResult& out) { perform(url, options, progress, out); });
  if (!result.ok) result.body.clear();
  return result;
}

void WinHttpHttp::perform(const Text& url, const HttpOptions& options, const HttpProgress& progress,
                          HttpResult& result) {
  std::wstring wideUrl = widen(url);
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof(parts);
  parts.dwHostNameLength = static_cast<DWORD>(-1);
  parts.dwUrlPathLength = static_cast<DWORD>(-1);
  parts.dwExtraInfoLength = static_cast<DWORD>(-1);
  if (!WinHttpCrackUrl(wideUrl.c_str(), 0, 0, &parts)) {
    result.error = errorText("WinHttpCrackUrl", GetLastError());
    return;
  }
  if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) {
    result.error = "not a web address";
    return;
  }
  const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
  std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength);
  path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  if (path.empty()) path = L"/";

  const ProxyRoute route = proxy_ == Proxy::None ? ProxyRoute{} : userProxyRoute(wideUrl);
  const bool named = !route.proxy.empty();
  InternetHandle session(WinHttpOpen(
      L"Mozilla/4.0", named ? WINHTTP_ACCESS_TYPE_NAMED_PROXY : WINHTTP_ACCESS_TYPE_NO_PROXY,
      named ? route.proxy.c_str() : WINHTTP_NO_PROXY_NAME,
      named && !route.bypass.empty() ? route.bypass.c_str() : WINHTTP_NO_PROXY_BYPASS,
      WINHTTP_FLAG_ASYNC));
  if (!session) {
    result.error = errorText("WinHttpOpen", GetLastError());
    return;
  }
  const int connectMs = static_cast<int>(options.connectTimeoutMs);
  const int idleMs = static_cast<int>(options.inactivityTimeoutMs);
  WinHttpSetTimeouts(session.handle, connectMs, connectMs, idleMs, idleMs);

  InternetHandle connection(WinHttpConnect(session.handle, host.c_str(), parts.nPort, 0));
  if (!connection) {
    result.error = errorText("WinHttpConnect", GetLastError());
    return;
  }
  const DWORD flags =
      WINHTTP_FLAG_REFRESH | (parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0);
  HINTERNET handle = WinHttpOpenRequest(connection.handle, L"GET", path.c_str(), nullptr,
                                        WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, flags);
  if (handle == nullptr) {
    result.error = errorText("WinHttpOpenRequest", GetLastError());
    return;
  }
  Request request(handle, options);
  HttpBody body(options, progress, result);
  const std::string failure = receive(request, body, result.received, rangeHeaders(options));
  body.finish(failure, request.timedOut());
}

}  // namespace platform::win32
