/*
 * Writes the offending call's name to standard error, flushes it and aborts without returning.
 */
#include "platform/shared/main_thread_check.h"

#include <cstdio>
#include <cstdlib>

namespace platform {

void MainThreadCheck::offTheMainThread(const char* call) {
  std::fprintf(stderr, "%s was called off the main thread\n", call);
  std::fflush(stderr);
  std::abort();
}

}  // namespace platform
