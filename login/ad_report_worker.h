// TSendAdInfo: reports the launch to the ad-report address once per run and
// logs the answer.
#pragma once

#include <string>

namespace launcher {

class WindowContext;

// "sendad:" + address + ":" + the answer's first 200 characters, its line
// breaks replaced by blanks.
std::string adReportLogLine(const std::string& address, const std::string& answer);

class TSendAdInfo {
 public:
  // Starts the worker owned by the runtime with a copy of the address.
  static void start(WindowContext& rt);
};

}  // namespace launcher
