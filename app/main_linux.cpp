// The Linux program entry: the GTK platform, the launcher, and SIGTERM/SIGINT/SIGHUP
// turned into an orderly end of the message loop (the exit steps still run).
#include <gtk/gtk.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/program_information.h"
#include "app/startup.h"
#include "platform/gtk/gtk_platform.h"
#include "platform/posix/embedded_resources.h"
#include "platform/posix/termination_signals.h"

int main(int argc, char** argv) {
  const auto started = std::chrono::steady_clock::now();
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const std::string program = argc > 0 ? std::string(argv[0]) : std::string("launcher");
  const std::string name = program.substr(program.find_last_of('/') + 1);
  if (const std::optional<std::string> answer =
          launcher::programInformation(arguments, name, launcher::currentEdition())) {
    std::fputs(answer->c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  gtk_init(&argc, &argv);
  const auto gtkReady = std::chrono::steady_clock::now();
  platform::gtk::GtkPlatform platform(platform::posix::embeddedResources());
  const auto platformReady = std::chrono::steady_clock::now();
  platform::Application& app = platform.application();
  const platform::posix::TerminationSignals signals(
      [&app](int /*signal*/) { app.post([&app] { app.terminate(); }); });
  launcher::runLauncher(
      platform, arguments,
      {{"main", started}, {"gtk ready", gtkReady}, {"platform ready", platformReady}});
}
