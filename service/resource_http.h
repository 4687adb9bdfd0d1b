// Resource downloads: an HTTP GET whose body goes piece by piece to a sink
// (a ".part" file, a capped buffer) instead of being held whole in memory,
// with a size limit, time-outs, a cancel flag and progress: the launcher's
// own client (libcurl on Linux, WinHTTP on Windows) with its body sink.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/http.h"

namespace hbnhelper {

// Takes the next piece of a 2xx answer's body; false ends the transfer as a
// failure.
using BodySink = std::function<bool(const std::uint8_t* data, std::size_t size)>;

struct DownloadResult {
  bool ok = false;  // a complete 2xx answer, all of it taken by the sink
  int status = 0;   // HTTP status, 0 when none arrived
  std::uint64_t received = 0;
  std::string error;  // why it failed, for the log
};

class ResourceHttp {
 public:
  virtual ~ResourceHttp() = default;
  // A body longer than maxBytes (announced or received) fails the transfer
  // before more than maxBytes reach the sink. Never throws.
  virtual DownloadResult get(const std::string& url, const platform::HttpOptions& options,
                             const platform::HttpProgress& progress, std::uint64_t maxBytes,
                             const BodySink& sink) = 0;
};

// The system's client; no download goes through a proxy.
std::unique_ptr<ResourceHttp> nativeResourceHttp();

}  // namespace hbnhelper
