// The thread that owns a back end's windows, browsers, timers and tray icon:
// the one that made its application. A call of theirs from any other
// thread is a fault of the caller, which the toolkit would turn into a
// crash or a hang much later; a debug build stops at the call itself,
// naming it (the fake platform fails a test for the same call).
#pragma once

#include <thread>

namespace platform {

class MainThreadCheck {
 public:
  MainThreadCheck() : owner_(std::this_thread::get_id()) {}

  bool onOwnerThread() const { return std::this_thread::get_id() == owner_; }

  // In a debug build (no NDEBUG), a call from another thread writes
  // "<call> was called off the main thread" to standard error and aborts.
  void expect([[maybe_unused]] const char* call) const {
#ifndef NDEBUG
    if (!onOwnerThread()) offTheMainThread(call);
#endif
  }

 private:
  [[noreturn]] static void offTheMainThread(const char* call);

  std::thread::id owner_;
};

}  // namespace platform
