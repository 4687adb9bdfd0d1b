// The Windows platform object: the Win32 application, forms and controls of
// this folder, with the system services and HTTP client it is given.
#pragma once

#include <windows.h>

#include <memory>

#include "platform/platform.h"

namespace platform::win32 {

class Win32Application;
class Win32WindowFactory;

class Win32Platform final : public Platform {
 public:
  Win32Platform(HINSTANCE instance, System& system, Http& http);
  ~Win32Platform() override;
  Win32Platform(const Win32Platform&) = delete;
  Win32Platform& operator=(const Win32Platform&) = delete;

  Application& application() override;
  WindowFactory& windows() override;
  System& system() override { return system_; }
  Http& http() override { return http_; }

 private:
  System& system_;
  Http& http_;
  std::unique_ptr<Win32Application> application_;
  std::unique_ptr<Win32WindowFactory> windows_;
};

}  // namespace platform::win32
