// The HTTP client of the Windows build, on WinHTTP.
#pragma once

#include "platform/http.h"

namespace platform::win32 {

class WinHttpHttp : public Http {
 public:
  // CurrentUser: the proxy the player set in Internet Options, as the pages
  // in the IE control use it (winhttp_proxy.h); None: always direct.
  enum class Proxy { CurrentUser, None };

  explicit WinHttpHttp(Proxy proxy = Proxy::CurrentUser);

  HttpResult get(const Text& url, const HttpOptions& options,
                 const HttpProgress& progress) override;

 private:
  void perform(const Text& url, const HttpOptions& options, const HttpProgress& progress,
               HttpResult& result);

  Proxy proxy_;
};

}  // namespace platform::win32
