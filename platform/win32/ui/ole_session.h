// OLE on the calling thread for the life of the object: the embedded
// browser control needs it on the main thread.
#pragma once

// clang-format off
#include <windows.h>
#include <ole2.h>
// clang-format on

namespace platform::win32 {

class OleSession {
 public:
  OleSession() : ok_(SUCCEEDED(OleInitialize(nullptr))) {}
  OleSession(const OleSession&) = delete;
  OleSession& operator=(const OleSession&) = delete;
  ~OleSession() {
    if (ok_) OleUninitialize();
  }

 private:
  bool ok_;
};

}  // namespace platform::win32
