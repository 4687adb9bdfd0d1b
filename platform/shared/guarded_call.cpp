#include "platform/shared/guarded_call.h"

#include <exception>

namespace platform {

void runGuarded(const std::function<void()>& call, const ExceptionHandler& handler) {
  try {
    call();
  } catch (const std::exception& error) {
    if (handler) {
      try {
        handler(error);
      } catch (...) {
        // The handler itself failed: nothing is left to report to.
      }
    }
  } catch (...) {
    // Not a std::exception: dropped, as the loop must go on.
  }
}

}  // namespace platform
