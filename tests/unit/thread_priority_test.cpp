#include "platform/thread_priority.h"

#include <gtest/gtest.h>

#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace {

// The priority the system reports for the calling thread: the Win32 level,
// or the Linux nice value of the thread alone.
int currentThreadPriority() {
#ifdef _WIN32
  return GetThreadPriority(GetCurrentThread());
#else
  return getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
#endif
}

TEST(ThreadPriorityTest, LowestAppliesToTheCallingThreadOnly) {
  const int before = currentThreadPriority();
  int inWorker = 0;
  bool set = false;
  std::thread worker([&] {
    set = platform::setCurrentThreadPriority(platform::ThreadPriority::Lowest);
    inWorker = currentThreadPriority();
  });
  worker.join();
  ASSERT_TRUE(set);
#ifdef _WIN32
  EXPECT_EQ(inWorker, THREAD_PRIORITY_LOWEST);
#else
  EXPECT_EQ(inWorker, 19);
#endif
  EXPECT_EQ(currentThreadPriority(), before);
}

}  // namespace
