// zqxhelper: the resource cache service program.
//
// Usage: zqxhelper [<main port> <policy port>] [--policy-domain=<domain>]
//                  [--exit-time-ms=<n>] [--download-timeout-ms=<n>] [--save-period-ms=<n>]
// The options (for the launcher's settings and for tests) may stand anywhere;
// the ports are the first two other arguments.
#ifdef _WIN32
#include <windows.h>

#include "platform/win32/wide.h"
#include "platform/win32/winhttp_http.h"
#else
#include "platform/posix/curl_http.h"
#endif

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "service/hbnhelper.h"
#include "service/running_process.h"

namespace {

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

bool isSafeDomain(std::string_view domain) {
  return !domain.empty() && domain.find_first_of("\"<>&' ") == std::string_view::npos;
}

int run(const std::vector<std::string>& arguments) {
  hbnhelper::Settings settings;
  settings.policyDomain = HBNHELPER_POLICY_DOMAIN;
  std::vector<std::string> positional;
  for (const auto& argument : arguments) {
    constexpr std::string_view kDomain = "--policy-domain=";
    if (argument.starts_with(kDomain)) {
      if (isSafeDomain(argument.substr(kDomain.size()))) {
        settings.policyDomain = argument.substr(kDomain.size());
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
  const std::string name = hbnhelper::ownProcessName();
  settings.otherInstanceRunning = [name] { return hbnhelper::otherProcessNamed(name); };

#ifdef _WIN32
  // No download goes through a proxy.
  platform::win32::WinHttpHttp http(platform::win32::WinHttpHttp::Proxy::None);
#else
  platform::posix::CurlHttp http(platform::posix::CurlHttp::Proxy::None);
#endif
  hbnhelper::HbnHelper service(std::move(settings), http);
  if (service.start()) service.waitUntilEnded();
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
