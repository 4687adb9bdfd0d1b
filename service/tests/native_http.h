// The HTTP client of this build's platform, for tests.
#pragma once

#include <memory>

#ifdef _WIN32
#include "platform/win32/winhttp_http.h"
#else
#include "platform/posix/curl_http.h"
#endif

namespace testing_http {

inline std::unique_ptr<platform::Http> nativeHttp() {
#ifdef _WIN32
  return std::make_unique<platform::win32::WinHttpHttp>(platform::win32::WinHttpHttp::Proxy::None);
#else
  return std::make_unique<platform::posix::CurlHttp>(platform::posix::CurlHttp::Proxy::None);
#endif
}

// A port on 127.0.0.1 that nothing listens on (bound, then released).
std::uint16_t refusedPort();

}  // namespace testing_http
