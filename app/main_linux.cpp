// The Linux program entry: the GTK platform, the launcher, and SIGTERM/SIGINT/SIGHUP
// turned into an orderly end of the message loop (the exit steps still run).
#include <gtk/gtk.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/startup.h"
#include "platform/gtk/gtk_platform.h"
#include "platform/posix/embedded_resources.h"
#include "platform/posix/termination_signals.h"

int main(int argc, char** argv) {
  const auto started = std::chrono::steady_clock::now();
  gtk_init(&argc, &argv);
  const auto gtkReady = std::chrono::steady_clock::now();
  platform::gtk::GtkPlatform platform(platform::posix::embeddedResources());
  const auto platformReady = std::chrono::steady_clock::now();
  platform::Application& app = platform.application();
  const platform::posix::TerminationSignals signals(
      [&app](int /*signal*/) { app.post([&app] { app.terminate(); }); });
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  launcher::runLauncher(
      platform, arguments,
      {{"main", started}, {"gtk ready", gtkReady}, {"platform ready", platformReady}});
}
