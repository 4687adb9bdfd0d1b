// A second X client for the back end's tests: its own connection to the
// test's display, with windows the launcher's process does not own.
#pragma once

#include <atomic>
#include <memory>
#include <thread>

#include "platform/types.h"

namespace gtk_test {

class OtherXClient {
 public:
  OtherXClient();
  OtherXClient(const OtherXClient&) = delete;
  OtherXClient& operator=(const OtherXClient&) = delete;
  ~OtherXClient();

  bool connected() const { return display_ != nullptr; }
  // Maps a small top-level window of this class and returns it.
  platform::WindowHandle showWindow(const char* className);
  // Until stopChurn, a thread of this client makes and destroys windows of
  // this class, twenty at a time.
  void startChurn(const char* className);
  void stopChurn();

 private:
  struct DisplayCloser {
    void operator()(void* display) const;
  };
  std::unique_ptr<void, DisplayCloser> display_;
  std::atomic<bool> stop_ = false;
  std::thread churn_;
};

}  // namespace gtk_test
