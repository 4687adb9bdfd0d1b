// The Linux desktop platform: GTK 3 windows and WebKitGTK browsers over the
// POSIX system services and the libcurl HTTP client.
#pragma once

#include <memory>
#include <vector>

#include "platform/gtk/gtk_application.h"
#include "platform/gtk/gtk_form.h"
#include "platform/platform.h"
#include "platform/posix/posix_system.h"

namespace platform::gtk {

// The POSIX services with the screen facts of the GDK display.
class GtkSystem final : public posix::PosixSystem {
 public:
  using PosixSystem::PosixSystem;
  Size screenSize() const override;
  Rect workArea() const override;
};

class GtkPlatform final : public Platform {
 public:
  // Call gtk_init() first. resources: the program's embedded resources.
  explicit GtkPlatform(std::vector<posix::EmbeddedResource> resources);
  ~GtkPlatform() override;

  Application& application() override { return app_; }
  WindowFactory& windows() override { return windows_; }
  System& system() override { return system_; }
  Http& http() override { return *http_; }

 private:
  GtkApp app_;
  GtkWindowFactory windows_;
  GtkSystem system_;
  std::unique_ptr<Http> http_;
};

}  // namespace platform::gtk
