/*
 * Gives the transfer a fresh result and turns a std::exception into a failed result, whatever was
 * already filled in.
 */
#include "platform/shared/http_guard.h"

#include <exception>

namespace platform {

HttpResult guardedTransfer(const std::function<void(HttpResult& result)>& transfer) {
  HttpResult result;
  try {
    transfer(result);
  } catch (const std::exception& e) {
    result.ok = false;
    result.body.clear();
    result.error = e.what();
  }
  return result;
}

}  // namespace platform
