/*
 * Maps a requested priority to a Windows level for the calling thread, and leaves the thread as it
 * is for Normal.
 */
#include "platform/thread_priority.h"

#include <windows.h>

namespace platform {

bool setCurrentThreadPriority(ThreadPriority priority) {
  if (priority == ThreadPriority::Normal) return true;
  const int level =
      priority == ThreadPriority::Lowest ? THREAD_PRIORITY_LOWEST : THREAD_PRIORITY_HIGHEST;
  return SetThreadPriority(GetCurrentThread(), level) != 0;
}

}  // namespace platform
