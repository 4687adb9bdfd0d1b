// The Linux desktop platform: GTK 3 windows and WebKitGTK browsers over the
// POSIX system services and the libcurl HTTP client.
#pragma once

#include <webkit2/webkit2.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/gtk/gtk_application.h"
#include "platform/gtk/gtk_form.h"
#include "platform/platform.h"
#include "platform/posix/posix_system.h"

namespace platform::gtk {

// The POSIX services with the screen facts of the GDK display and WebKit's
// website data as the URL cache.
class GtkSystem final : public posix::PosixSystem {
 public:
  using PosixSystem::PosixSystem;
  ~GtkSystem() override;
  Size screenSize() const override;
  Rect workArea() const override;
  std::vector<Rect> monitors() const override;
  // One entry per site with cached pages or stored data in WebKit's
  // website data manager (the launcher's views share its default one).
  std::optional<std::vector<Text>> urlCacheEntries() override;
  bool deleteUrlCacheEntry(const Text& url) override;

 protected:
  std::vector<Text> browserDataFolders() const override;

 private:
  // The records of the last listing, by name, each holding a reference.
  std::map<Text, WebKitWebsiteData*> listed_;
  void releaseListed();
};

class GtkPlatform final : public Platform {
 public:
  // Call gtk_init() first. resources: the program's embedded resources.
  // ruffleFolder: where Ruffle's files are (none there: pages get no Flash
  // player); by default the folder "ruffle" beside the executable.
  explicit GtkPlatform(std::vector<posix::EmbeddedResource> resources,
                       std::optional<std::filesystem::path> ruffleFolder = std::nullopt);
  ~GtkPlatform() override;

  Application& application() override { return app_; }
  WindowFactory& windows() override { return windows_; }
  System& system() override { return system_; }
  Http& http() override { return *http_; }

  // Whether the views get Ruffle.
  bool playsFlash() const { return windows_.browsers().pageScript() != nullptr; }

 private:
  GtkApp app_;
  GtkWindowFactory windows_;
  GtkSystem system_;
  std::unique_ptr<Http> http_;
};

}  // namespace platform::gtk
