#include "base/startup_trace.h"

#include <fstream>

#include "common/paths.h"
#include "platform/system.h"

namespace launcher {

StartupTrace::StartupTrace(platform::System& system) {
  const std::string reference = std::string("%") + kStartupTraceVariable + "%";
  const std::string value = system.expandEnvironment(reference);
  if (value != reference) path_ = value;
}

void StartupTrace::mark(std::string_view phase) { markAt(phase, Clock::now()); }

void StartupTrace::markAt(std::string_view phase, Clock::time_point at) {
  if (path_.empty() || reached_.contains(phase)) return;
  reached_.emplace(phase);
  const auto ms = std::chrono::duration<double, std::milli>(at.time_since_epoch());
  std::ofstream out(toPath(path_), std::ios::app);
  out << std::fixed << ms.count() << ' ' << phase << '\n';
}

}  // namespace launcher
