// The edge of every HTTP back end's GET: whatever the transfer throws (an
// allocation, a converter, a callback of the caller's) ends it as a failed
// result with the exception's text and no body, never as an exception in
// the worker that asked.
#pragma once

#include <functional>

#include "platform/http.h"

namespace platform {

HttpResult guardedTransfer(const std::function<void(HttpResult& result)>& transfer);

}  // namespace platform
