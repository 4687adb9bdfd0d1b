/*
 * Adapts the platform HTTP client to the ResourceHttp interface: get passes the request on with a
 * streaming sink and a size limit added to its options, then copies the client's answer into a
 * DownloadResult. One client is a member, so every get on the same object uses it.
 */
#include "service/resource_http.h"

#include <exception>

#ifdef _WIN32
#include "platform/win32/winhttp_http.h"
#else
#include "platform/posix/curl_http.h"
#endif

namespace hbnhelper {
namespace {

// The launcher's own HTTP client, without a proxy, the body streamed to the
// caller's sink.
class NativeResourceHttp : public ResourceHttp {
 public:
  DownloadResult get(const std::string& url, const platform::HttpOptions& options,
                     const platform::HttpProgress& progress, std::uint64_t maxBytes,
                     const BodySink& sink) override {
    DownloadResult result;
    try {
      // The caller's options are const, so the limit and the sink go into a copy, and the other
      // settings, such as the time-outs, pass through unchanged.
      platform::HttpOptions streamed = options;
      streamed.maxBodyBytes = static_cast<std::int64_t>(maxBytes);
      streamed.bodySink = sink;
      const platform::HttpResult answer = http_.get(url, streamed, progress);
      result.ok = answer.ok;
      result.status = answer.status;
      result.received = static_cast<std::uint64_t>(answer.received);
      result.error = answer.error;
    } catch (const std::exception& e) {
      result.ok = false;
      result.error = e.what();
    }
    return result;
  }

 private:
#ifdef _WIN32
  platform::win32::WinHttpHttp http_{platform::win32::WinHttpHttp::Proxy::None};
#else
  platform::posix::CurlHttp http_{platform::posix::CurlHttp::Proxy::None};
#endif
};

}  // namespace

std::unique_ptr<ResourceHttp> nativeResourceHttp() {
  return std::make_unique<NativeResourceHttp>();
}

}  // namespace hbnhelper
