// The Windows platform object: the Win32 application, forms and controls of
// this folder, with the system services and HTTP client it is given.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>

#include "platform/platform.h"

namespace platform::win32 {

class Win32Application;
class Win32WindowFactory;

class Win32Platform final : public Platform {
 public:
  // documentMode: the browser control's document mode for this program (a
  // FEATURE_BROWSER_EMULATION value), 0 for the control's own default.
  Win32Platform(HINSTANCE instance, System& system, Http& http, std::uint32_t documentMode = 0);
  ~Win32Platform() override;
  Win32Platform(const Win32Platform&) = delete;
  Win32Platform& operator=(const Win32Platform&) = delete;

  // The last steps before the process ends without tearing anything down
  // (System::exitProcess): the tray icons leave the notification area.
  void beforeExit();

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
