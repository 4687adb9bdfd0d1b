// devsite: the development site as a program.
//   devsite [--port N] [--host ADDR] [--root DIR] [--scenario NAME] [--game-query Q] [--delay-ms N]
//           [--version-answer TEXT]
//   devsite --help | --version
// Prints the address it serves on; SIGTERM or SIGINT stop it.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "devsite/dev_site.h"
#include "platform/posix/termination_signals.h"

namespace {

constexpr const char* kUsage =
    "usage: devsite [--port N] [--host ADDR] [--root DIR] [--scenario NAME] [--game-query Q] "
    "[--delay-ms N] [--version-answer TEXT]\n"
    "       devsite --help | --version\n";

constexpr const char* kHelp =
    "\n"
    "The development site of the fast login client: the operator's login, game-boot and game\n"
    "pages, the version page, server info, Flash check, ad report and content server, on one\n"
    "address (127.0.0.1:18090 unless --host and --port name another).\n"
    "\n"
    "  --root DIR             serve DIR/version.txt as the version page's answer and\n"
    "                         DIR/download/ under /download/\n"
    "  --scenario NAME        how the pages behave (boot, slow, trickle, chunked, ...)\n"
    "  --game-query Q         the query the game-boot page hands on\n"
    "  --delay-ms N           the pause of the slow scenarios\n"
    "  --version-answer TEXT  the version page's answer without --root\n"
    "\n"
    "SIGTERM or SIGINT stop it.\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    std::printf("%s%s", kUsage, kHelp);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  if (argc == 2 && std::string(argv[1]) == "--version") {
    std::printf("devsite %s\n", DEVSITE_VERSION);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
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
      std::fprintf(stderr, "devsite: unknown or incomplete argument: %s\n%s", arg.c_str(), kUsage);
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
