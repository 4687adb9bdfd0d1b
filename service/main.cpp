// zqxhelper: the resource cache service program.
//
// Usage: see kUsage. --help or --version alone prints and ends; any other
// arguments run the service.
#ifdef _WIN32
#include <windows.h>

#include "platform/win32/wide.h"
#else
#include "platform/posix/termination_signals.h"
#endif

#include <atomic>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "service/descriptor_limit.h"
#include "service/hbnhelper.h"
#include "service/instance_lock.h"
#include "service/running_process.h"

namespace {

constexpr std::string_view kUsage =
    "usage: zqxhelper [<main port> <policy port>] [options]\n"
    "       zqxhelper --help | --version\n"
    "\n"
    "The resource cache service of the game's desktop client. It serves the\n"
    "client on 127.0.0.1 (main port 8485 and policy port 8586 by default, and\n"
    "the Flash policy port 843) from its working folder, and ends 15 seconds\n"
    "after its last client has gone.\n"
    "\n"
    "options (they may stand anywhere; the ports are the first two other\n"
    "arguments):\n"
    "  --policy-domain=<domain>      the domain the policy lets connect\n"
    "  --exit-time-ms=<n>            the wait after the last client\n"
    "  --download-timeout-ms=<n>     the time-out of downloads\n"
    "  --save-period-ms=<n>          how often the checksum list is saved\n"
    "  --threads=<n>                 threads serving the clients (default: one per core)\n";

bool readMilliseconds(const std::string& argument, std::string_view option,
                      std::chrono::milliseconds& out) {
  if (!argument.starts_with(option)) return false;
  const std::string_view digits = std::string_view(argument).substr(option.size());
  long long value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec == std::errc() && end == digits.data() + digits.size() && value > 0) {
    out = std::chrono::milliseconds(value);
  }
  return true;
}

#ifdef _WIN32
// The service that the console's control events end. A console control
// handler takes no context, so the one running service is kept here; the
// lock keeps the service alive while the handler asks it to end.
struct ConsoleStop {
  std::mutex mutex;
  hbnhelper::HbnHelper* service = nullptr;
  std::atomic<bool> ended{false};
};
ConsoleStop gConsoleStop;

// Ctrl+C and Ctrl+Break end the service as the idle exit does. Closing the
// console, logging off and shutting down end the process as soon as the
// handler returns, so the handler waits (within the system's grace time)
// until the service has shut down.
BOOL WINAPI onConsoleControl(DWORD event) {
  {
    std::lock_guard lock(gConsoleStop.mutex);
    if (gConsoleStop.service == nullptr) return FALSE;
    gConsoleStop.service->requestShutdown();
  }
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
    for (int i = 0; i < 45 && !gConsoleStop.ended; ++i) Sleep(100);
  }
  return TRUE;
}
#endif

bool isSafeDomain(std::string_view domain) {
  return !domain.empty() && domain.find_first_of("\"<>&' ") == std::string_view::npos;
}

int run(const std::vector<std::string>& arguments) {
  if (arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "--version")) {
    if (arguments[0] == "--help") {
      std::fwrite(kUsage.data(), 1, kUsage.size(), stdout);
    } else {
      std::printf("zqxhelper %s\n", std::string(hbnhelper::kConsoleBanner).c_str());
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  hbnhelper::Settings settings;
  settings.policyDomain = HBNHELPER_POLICY_DOMAIN;
  std::vector<std::string> positional;
  for (const auto& argument : arguments) {
    constexpr std::string_view kDomain = "--policy-domain=";
    if (argument.starts_with(kDomain)) {
      if (isSafeDomain(argument.substr(kDomain.size()))) {
        settings.policyDomain = argument.substr(kDomain.size());
      }
    } else if (argument.starts_with("--threads=")) {
      const std::string_view digits = std::string_view(argument).substr(10);
      unsigned value = 0;
      const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
      if (ec == std::errc() && end == digits.data() + digits.size() && value > 0 && value <= 64) {
        settings.loopThreads = value;
      }
    } else if (!readMilliseconds(argument, "--exit-time-ms=", settings.exitTime) &&
               !readMilliseconds(argument, "--download-timeout-ms=", settings.downloadTimeout) &&
               !readMilliseconds(argument, "--save-period-ms=", settings.savePeriod)) {
      positional.push_back(argument);
    }
  }
  const auto ports = hbnhelper::portsFromCommandLine(positional);
  if (!ports) {
    std::fprintf(stderr, "usage: zqxhelper [<main port> <policy port>]\n");
    return 2;
  }
  settings.ports = *ports;
  std::error_code error;
  settings.workDir = std::filesystem::current_path(error);
  if (error) return 1;
  settings.console = stdout;
  // The copy that takes the program name's lock serves, for as long as it
  // runs; any other copy ends at once.
  const std::optional<hbnhelper::InstanceLock> instance =
      hbnhelper::InstanceLock::take(hbnhelper::ownProcessName());
  settings.otherInstanceRunning = [alone = instance.has_value()] { return !alone; };
  // Idle clients cannot take every descriptor: the service closes the one
  // idle longest before it runs short.
  settings.maxClients = hbnhelper::clientLimitFor(hbnhelper::raiseDescriptorLimit());

  // No download goes through a proxy.
  const std::unique_ptr<hbnhelper::ResourceHttp> http = hbnhelper::nativeResourceHttp();
  hbnhelper::HbnHelper service(std::move(settings), *http);
  if (!service.start()) return 0;
    // A request to end (SIGTERM, SIGINT, the console's control events) shuts
    // the service down in order, so that its checksum list is saved.
#ifdef _WIN32
  {
    std::lock_guard lock(gConsoleStop.mutex);
    gConsoleStop.service = &service;
  }
  SetConsoleCtrlHandler(&onConsoleControl, TRUE);
  service.waitUntilEnded();
  {
    std::lock_guard lock(gConsoleStop.mutex);
    gConsoleStop.service = nullptr;
  }
  gConsoleStop.ended = true;
#else
  platform::posix::TerminationSignals signals([&service](int) { service.requestShutdown(); });
  service.waitUntilEnded();
#endif
  return 0;
}

}  // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
  SetConsoleOutputCP(CP_UTF8);
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.push_back(platform::win32::narrow(argv[i]));
  return run(arguments);
}
#else
int main(int argc, char** argv) { return run(std::vector<std::string>(argv + 1, argv + argc)); }
#endif
