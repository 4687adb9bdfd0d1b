// devsite: the development site as a program.
//   devsite [--port N] [--host ADDR] [--root DIR] [--scenario NAME] [--game-query Q] [--delay-ms N]
//           [--version-answer TEXT]
// Prints the address it serves on; SIGTERM or SIGINT stop it.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "devsite/dev_site.h"
#include "platform/posix/termination_signals.h"

int main(int argc, char** argv) {
  devsite::Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--port" && hasValue) {
      options.port = std::atoi(argv[++i]);
    } else if (arg == "--host" && hasValue) {
      options.host = argv[++i];
    } else if (arg == "--root" && hasValue) {
      options.root = argv[++i];
    } else if (arg == "--scenario" && hasValue) {
      options.scenario = argv[++i];
    } else if (arg == "--game-query" && hasValue) {
      options.gameQuery = argv[++i];
    } else if (arg == "--delay-ms" && hasValue) {
      options.delayMs = static_cast<std::uint32_t>(std::atoi(argv[++i]));
    } else if (arg == "--version-answer" && hasValue) {
      options.versionAnswer = argv[++i];
    } else {
      std::fprintf(stderr,
                   "usage: devsite [--port N] [--host ADDR] [--root DIR] [--scenario NAME] "
                   "[--delay-ms N] [--version-answer TEXT]\n");
      return 2;
    }
  }
  devsite::DevSite site(options);
  if (!site.start()) {
    std::fprintf(stderr, "devsite: cannot listen on %s:%d\n", options.host.c_str(), options.port);
    return 1;
  }
  std::printf("devsite: serving http://%s:%d/\n", options.host.c_str(), site.port());
  std::fflush(stdout);
  const platform::posix::TerminationSignals signals([&site](int) { site.requestStop(); });
  site.wait();
  return 0;
}
