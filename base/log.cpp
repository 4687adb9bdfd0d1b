#include "base/log.h"

#include <cstdio>
#include <filesystem>

#include "common/log_line.h"
#include "common/paths.h"
#include "common/text.h"

namespace launcher {

namespace {
// Windows refuses paths of MAX_PATH (260) characters and more.
constexpr std::size_t kMaxPathChars = 259;
}  // namespace

LogWriter::LogWriter(platform::System& system) : system_(system) {}

void LogWriter::setPath(std::string path) {
  std::lock_guard lock(pathMutex_);
  path_ = std::move(path);
}

std::string LogWriter::path() const {
  std::lock_guard lock(pathMutex_);
  return path_;
}

std::string LogWriter::timeStamp(const platform::LocalTime& t) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  return buf;
}

std::string LogWriter::olderLogPath(const std::string& path) { return olderLogName(path); }

void LogWriter::rotateIfFull(const std::string& path) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(toPath(path), error);
  if (error || size < kRotateBytes) return;
  // Another launcher may find it full at the same moment: the move is made
  // under a lock all of them take, and only while the file is still full.
  system_.moveAsideIfFull(path, olderLogPath(path), kRotateBytes);
}

void LogWriter::writeLog(const std::string& path, const std::string& message) noexcept {
  try {
    if (path.empty() || utf16Length(path) > kMaxPathChars) return;
    std::lock_guard lock(writeMutex_);
    rotateIfFull(path);
    platform::Bytes line =
        system_.toAnsi(timeStamp(system_.localTime()) + " " + logLineText(message));
    line.push_back('\r');
    line.push_back('\n');
    for (int attempt = 0; attempt <= kBusyRetries; ++attempt) {
      const platform::AppendResult result = system_.appendExclusive(path, line);
      if (result != platform::AppendResult::Busy) return;
      system_.sleep(kBusyRetryDelayMs);
    }
  } catch (...) {
    // The log never fails towards its caller: the line is lost.
  }
}

void LogWriter::write(const std::string& message) noexcept { writeLog(path(), message); }

}  // namespace launcher
