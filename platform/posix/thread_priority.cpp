#include "platform/thread_priority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

// On Linux a nice value given with a thread id applies to that thread only.
bool setCurrentThreadPriority(ThreadPriority priority) {
  if (priority == ThreadPriority::Normal) return true;
  const auto thread = static_cast<id_t>(syscall(SYS_gettid));
  const int nice = priority == ThreadPriority::Lowest ? 19 : -20;
  return setpriority(PRIO_PROCESS, thread, nice) == 0;
}

}  // namespace platform
