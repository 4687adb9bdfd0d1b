// Resource downloads on WinHTTP in asynchronous mode: one session,
// connection and request per call, the calling thread waiting for each
// completion, so that the cancel flag and the inactivity time-out end a
// transfer at any moment. Every piece read goes to the sink at once.
//
//  [x] connect time-out (WinHTTP's resolve and connect time-outs)
//  [x] inactivity time-out: no completion for that long ends the transfer
//  [x] cancel flag, polled every 20 ms while waiting
//  [x] size limit: the announced Content-Length before the first read,
//      the received length at every piece
//  [x] redirects followed (WinHTTP's default policy), no response caching,
//      no proxy
//  [x] certificate verification: WinHTTP's default for https
// clang-format off
#include <windows.h>
#include <winhttp.h>
// clang-format on

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <vector>

#include "platform/win32/wide.h"
#include "service/resource_http.h"

namespace hbnhelper {
namespace {

using Clock = std::chrono::steady_clock;

// Owns one WinHTTP handle and closes it at the end of its scope. Copying is deleted because two
// copies would close the same handle twice.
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

// Gives the failed step and its cause, for example "WinHttpReadData: timed out". Codes other than
// the two named here appear as their number. Callers pass GetLastError() directly, before another
// call can replace it.
std::string errorText(const char* step, DWORD code) {
  if (code == ERROR_WINHTTP_TIMEOUT) return std::string(step) + ": timed out";
  if (code == ERROR_WINHTTP_CANNOT_CONNECT) return std::string(step) + ": cannot connect";
  return std::string(step) + " failed, error " + std::to_string(code);
}

// What the status callback reports to the waiting thread.
struct Completion {
  std::mutex mutex;
  std::condition_variable changed;
  bool completed = false;
  DWORD error = 0;
  DWORD bytesRead = 0;

  // Runs on whichever thread WinHTTP calls back on. The three results are set under the mutex, so
  // wait() never sees completed without the error and byte count that belong to it.
  void finish(DWORD errorCode, DWORD bytes) {
    std::lock_guard lock(mutex);
    completed = true;
    error = errorCode;
    bytesRead = bytes;
    changed.notify_all();
  }
};

// The callback keeps its own reference: WinHTTP may call back after the
// caller has gone, and HANDLE_CLOSING is the last call.
using CallbackReference = std::shared_ptr<Completion>;

// Turns WinHTTP's notifications into Completion::finish calls. The context is the heap-allocated
// CallbackReference that the Request constructor handed over, and it stays valid until the closing
// notification deletes it.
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
      // For a finished read, length is the number of bytes placed in the buffer; 0 marks the end
      // of the body.
      c->finish(0, length);
      break;
    case WINHTTP_CALLBACK_STATUS_REQUEST_ERROR: {
      const auto* result = static_cast<const WINHTTP_ASYNC_RESULT*>(info);
      // A failure must never be reported as 0, because wait() takes 0 for success; a missing or
      // zero code therefore becomes ERROR_GEN_FAILURE.
      c->finish(result != nullptr && result->dwError != 0 ? result->dwError : ERROR_GEN_FAILURE, 0);
      break;
    }
    case WINHTTP_CALLBACK_STATUS_HANDLE_CLOSING:
      std::unique_ptr<CallbackReference>{reference}.reset();
      break;
    default:
      break;
  }
}

// One asynchronous request and the waits for its completions.
class Request {
 public:
  // Takes ownership of the handle and registers the callback with a reference of its own to the
  // Completion. The context is set before the callback, so the first notification already finds
  // it. The unique_ptr gives up the reference only when both calls succeed; otherwise it is
  // deleted here.
  Request(HINTERNET handle, const platform::HttpOptions& options)
      : handle_(handle), options_(options) {
    auto reference = std::make_unique<CallbackReference>(completion_);
    CallbackReference* context = reference.get();
    if (WinHttpSetOption(handle_, WINHTTP_OPTION_CONTEXT_VALUE, &context, sizeof(context)) &&
        WinHttpSetStatusCallback(
            handle_, &onStatus,
            WINHTTP_CALLBACK_FLAG_ALL_COMPLETIONS | WINHTTP_CALLBACK_FLAG_HANDLES,
            0) != WINHTTP_INVALID_STATUS_CALLBACK) {
      reference.release();  // owned by the callback from now on
    }
  }
  // Closing the handle also ends an operation that is still pending after a cancel or a time-out.
  // The late notifications write to the Completion, which the callback's reference keeps alive
  // after this object is gone.
  ~Request() { WinHttpCloseHandle(handle_); }
  Request(const Request&) = delete;
  Request& operator=(const Request&) = delete;

  HINTERNET handle() const { return handle_; }

  // Must run before each asynchronous call, not after it: the completion can arrive on another
  // thread before the call returns, and a later reset would erase it and leave wait() waiting for
  // nothing.
  void arm() {
    std::lock_guard lock(completion_->mutex);
    completion_->completed = false;
    completion_->error = 0;
    completion_->bytesRead = 0;
  }

  // Waits for the armed operation. Empty on success, else the error text.
  std::string wait(const char* step, DWORD& bytesRead) {
    const auto limit = std::chrono::milliseconds(options_.inactivityTimeoutMs);
    // The clock starts anew for each wait, so the limit applies to a single operation, not to the
    // whole transfer. With a limit of 30000 ms, a download may take an hour as long as each read
    // completes within 30 seconds.
    const auto start = Clock::now();
    std::unique_lock lock(completion_->mutex);
    while (!completion_->completed) {
      if (options_.cancel != nullptr && options_.cancel->load()) return "cancelled";
      if (options_.inactivityTimeoutMs > 0 && Clock::now() - start >= limit) {
        return "no data for " + std::to_string(options_.inactivityTimeoutMs) + " ms";
      }
      // The lock is released while waiting, so finish() can get in. A completion wakes the thread
      // at once; the 20 ms only bound how late a cancel or time-out is noticed. The loop tests
      // completed again, so a spurious wake-up does no harm.
      completion_->changed.wait_for(lock, std::chrono::milliseconds(20));
    }
    bytesRead = completion_->bytesRead;
    return completion_->error == 0 ? std::string() : errorText(step, completion_->error);
  }

 private:
  HINTERNET handle_;
  // Held by reference: the options, and the cancel flag they point to, must outlive the request.
  const platform::HttpOptions& options_;
  std::shared_ptr<Completion> completion_ = std::make_shared<Completion>();
};

class WinHttpResourceHttp : public ResourceHttp {
 public:
  DownloadResult get(const std::string& url, const platform::HttpOptions& options,
                     const platform::HttpProgress& progress, std::uint64_t maxBytes,
                     const BodySink& sink) override {
    DownloadResult result;
    // Keeps the interface's promise not to throw when an allocation, the sink or a progress
    // callback does. Status and received keep what perform had stored by then.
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
    std::wstring wideUrl = platform::win32::widen(url);
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof(parts);
    // A length of -1 with a null pointer asks for a pointer into wideUrl instead of a copy. The
    // parts are not null-terminated, so they are copied with their lengths below, while wideUrl is
    // still alive.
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
    // The query is split off as extra information and has to be joined again: "/a/b" and "?x=1"
    // give "/a/b?x=1".
    path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    if (path.empty()) path = L"/";

    InternetHandle session(WinHttpOpen(L"Mozilla/4.0", WINHTTP_ACCESS_TYPE_NO_PROXY,
                                       WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS,
                                       WINHTTP_FLAG_ASYNC));
    if (!session) {
      result.error = errorText("WinHttpOpen", GetLastError());
      return;
    }
    const int connectMs = static_cast<int>(options.connectTimeoutMs);
    const int idleMs = static_cast<int>(options.inactivityTimeoutMs);
    // The order is resolve, connect, send, receive. Name resolution and connecting each get the
    // full connect time-out.
    WinHttpSetTimeouts(session.handle, connectMs, connectMs, idleMs, idleMs);
    InternetHandle connection(WinHttpConnect(session.handle, host.c_str(), parts.nPort, 0));
    if (!connection) {
      result.error = errorText("WinHttpConnect", GetLastError());
      return;
    }
    // The secure flag is what turns on TLS; the port number alone would not.
    const DWORD flags =
        WINHTTP_FLAG_REFRESH | (parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0);
    HINTERNET handle = WinHttpOpenRequest(connection.handle, L"GET", path.c_str(), nullptr,
                                          WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, flags);
    if (handle == nullptr) {
      result.error = errorText("WinHttpOpenRequest", GetLastError());
      return;
    }
    // From here the Request owns the raw handle. It is declared after session and connection, so
    // it is destroyed before them and the handles close from the inside out.
    Request request(handle, options);
    DWORD read = 0;

    request.arm();
    if (!WinHttpSendRequest(handle, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0,
                            0)) {
      result.error = errorText("WinHttpSendRequest", GetLastError());
      return;
    }
    // An empty text from wait() means success, so result.error is both the test and the message.
    if (result.error = request.wait("WinHttpSendRequest", read); !result.error.empty()) return;
    request.arm();
    if (!WinHttpReceiveResponse(handle, nullptr)) {
      result.error = errorText("WinHttpReceiveResponse", GetLastError());
      return;
    }
    if (result.error = request.wait("WinHttpReceiveResponse", read); !result.error.empty()) {
      return;
    }
    DWORD status = 0;
    DWORD size = sizeof(status);
    if (!WinHttpQueryHeaders(handle, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &size,
                             WINHTTP_NO_HEADER_INDEX)) {
      result.error = errorText("WinHttpQueryHeaders", GetLastError());
      return;
    }
    result.status = static_cast<int>(status);
    if (status < 200 || status >= 300) {
      // The error page is not read.
      result.error = "HTTP status " + std::to_string(status);
      return;
    }
    DWORD length = 0;
    // The previous query wrote to size, so it is set again for this one.
    size = sizeof(length);
    const bool known =
        WinHttpQueryHeaders(handle, WINHTTP_QUERY_CONTENT_LENGTH | WINHTTP_QUERY_FLAG_NUMBER,
                            WINHTTP_HEADER_NAME_BY_INDEX, &length, &size, WINHTTP_NO_HEADER_INDEX);
    // Exactly maxBytes is allowed. When the length is not announced, the check in the read loop is
    // the one that applies.
    if (known && length > maxBytes) {
      result.error = tooLargeError(maxBytes);
      return;
    }
    if (progress.onBegin) progress.onBegin(known ? static_cast<std::int64_t>(length) : -1);

    std::vector<std::uint8_t> buffer(64 * 1024);
    for (;;) {
      request.arm();
      if (!WinHttpReadData(handle, buffer.data(), static_cast<DWORD>(buffer.size()), nullptr)) {
        result.error = errorText("WinHttpReadData", GetLastError());
        return;
      }
      if (result.error = request.wait("WinHttpReadData", read); !result.error.empty()) return;
      if (read == 0) break;
      // received never exceeds maxBytes, so the subtraction cannot wrap. With a limit of 100000
      // and 65536 received, 34464 remain, and a piece of 40000 is refused before the sink sees any
      // of it.
      if (read > maxBytes - result.received) {
        result.error = tooLargeError(maxBytes);
        return;
      }
      if (!sink(buffer.data(), read)) {
        result.error = "the body could not be stored";
        return;
      }
      result.received += read;
      if (progress.onWork) progress.onWork(static_cast<std::int64_t>(result.received));
    }
    // The only place that reports success; each earlier return leaves ok false. An empty 2xx body
    // also ends here, with received at 0.
    result.ok = true;
    if (progress.onEnd) progress.onEnd();
  }
};

}  // namespace

std::unique_ptr<ResourceHttp> nativeResourceHttp() {
  return std::make_unique<WinHttpResourceHttp>();
}

}  // namespace hbnhelper
