// The HTTP client of the Windows build, on WinHTTP.
#pragma once

#include "platform/http.h"

namespace platform::win32 {

class WinHttpHttp : public Http {
 public:
  enum class Proxy { SystemDefault, None };

  explicit WinHttpHttp(Proxy proxy = Proxy::SystemDefault);

  HttpResult get(const Text& url, const HttpOptions& options,
                 const HttpProgress& progress) override;

 private:
  void perform(const Text& url, const HttpOptions& options, const HttpProgress& progress,
               HttpResult& result);

  Proxy proxy_;
};

}  // namespace platform::win32
