// The HTTP client of the Linux build, on libcurl.
#pragma once

#include "platform/http.h"

namespace platform::posix {

class CurlHttp : public Http {
 public:
  enum class Proxy { FromEnvironment, None };

  explicit CurlHttp(Proxy proxy = Proxy::FromEnvironment);
  ~CurlHttp() override;
  // A copy's destructor would call curl_global_cleanup without a matching curl_global_init.
  CurlHttp(const CurlHttp&) = delete;
  CurlHttp& operator=(const CurlHttp&) = delete;

  HttpResult get(const Text& url, const HttpOptions& options,
                 const HttpProgress& progress) override;

 private:
  // Fills result in place and may throw; get turns a standard exception into a failed result with
  // an empty body.
  void perform(const Text& url, const HttpOptions& options, const HttpProgress& progress,
               HttpResult& result);

  Proxy proxy_;
};

}  // namespace platform::posix
