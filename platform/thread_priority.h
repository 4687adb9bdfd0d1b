// Scheduling priority of the calling thread.
#pragma once

namespace platform {

enum class ThreadPriority { Normal, Lowest, Highest };

// Sets the calling thread's priority; false when the system refused (on Linux
// raising a thread above normal needs rights the user may not have). Normal
// leaves the thread as it is.
bool setCurrentThreadPriority(ThreadPriority priority);

}  // namespace platform
