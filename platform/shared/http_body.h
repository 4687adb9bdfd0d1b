// What every HTTP back end does with an answer once its status and headers
// have arrived, whichever library carries the bytes:
//
//  - an answer that is not 2xx is a failure, "HTTP status N", and its body
//    (an error page) is not taken;
//  - a body announced or received above HttpOptions::maxBodyBytes fails
//    before the piece that would pass the limit is taken, "answer larger
//    than N bytes";
//  - a body ends at its announced length: what a carrier hands beyond it is
//    not the body and is not read; a body that ends before it is a failure
//    ("answer shorter than announced: R of A bytes"), not a complete answer;
//  - the body goes into HttpResult::body, or piece by piece into the
//    caller's sink (a sink that refuses fails the request);
//  - progress: onBegin with the announced length (0 when none) once the
//    body is to be read, onWork with the bytes taken after every piece,
//    onEnd only for a complete answer.
//
// The back end reports the status (begin), each piece (take) and how the
// transfer ended (finish); this class fills the result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/http.h"

namespace platform {

class HttpBody {
 public:
  // No announced length.
  static constexpr std::int64_t kUnannounced = -1;

  HttpBody(const HttpOptions& options, const HttpProgress& progress, HttpResult& result);

  // The final answer's status and its announced body length. False when
  // the body is not to be read.
  // A 2xx answer within the size limit goes to HttpOptions::onHead first (the back end has set
  // the result's validator and range before).
  bool begin(int status, std::int64_t announced);
  // A piece of the body; false when no more is to be read: a rule refused
  // the piece (stopped()), or the body is whole at its announced length.
  bool take(const std::uint8_t* data, std::size_t size);
  // The transfer has ended. transportError is the carrier's own failure
  // (the connection, a time-out, a cancel), empty when the body ended as
  // the connection did; timedOut says the failure was a time-out. A failure
  // of the body's rules comes first.
  void finish(const std::string& transportError, bool timedOut);

  // What the back end found in the answer's headers, into the result: the
  // validator (an ETag, else a Last-Modified; one with characters outside
  // printable ASCII, or over 256 of them, is not kept) and a Content-Range
  // "bytes <first>-<last>/<length>".
  void setHeaders(std::string_view etag, std::string_view lastModified,
                  std::string_view contentRange);

  bool begun() const { return begun_; }
  // The answer announced its body's length.
  bool announced() const { return announced_ >= 0; }
  // A rule of the body has stopped the transfer.
  bool stopped() const { return !failure_.empty(); }
  // The body has reached its announced length.
  bool whole() const;

 private:
  bool fail(std::string why);

  const HttpOptions& options_;
  const HttpProgress& progress_;
  HttpResult& result_;
  bool begun_ = false;
  std::int64_t announced_ = kUnannounced;
  std::string failure_;
};

}  // namespace platform
