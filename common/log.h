// The diagnostic log: one shared append-only file, one time-stamped line per
// call, written in the system's ANSI code page with CR LF line ends. Safe to
// call from any thread; never fails towards the caller.
#pragma once

#include <mutex>
#include <string>

#include "common/format.h"
#include "platform/system.h"

namespace launcher {

class LogWriter {
 public:
  explicit LogWriter(platform::System& system);

  // The process log path; fixed by start-up before any worker exists.
  void setPath(std::string path);
  std::string path() const;

  // Appends "yyyy-mm-dd hh:mm:ss message" to the file at path. Lines of
  // concurrent callers in this process are written one after the other; a
  // file held by another process is retried for a short while, then the
  // line is dropped.
  void writeLog(const std::string& path, const std::string& message) noexcept;
  // The same on the process log path.
  void write(const std::string& message) noexcept;
  // Formats a title pattern and writes it to the process log.
  template <class... Args>
  void writef(std::string_view pattern, Args&&... args) {
    write(format(pattern, std::forward<Args>(args)...));
  }

  static std::string timeStamp(const platform::LocalTime& time);

  static constexpr int kBusyRetries = 50;
  static constexpr unsigned kBusyRetryDelayMs = 10;

 private:
  platform::System& system_;
  mutable std::mutex pathMutex_;
  std::string path_;
  std::mutex writeMutex_;
};

}  // namespace launcher
