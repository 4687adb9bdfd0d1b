// The diagnostic log: one shared append-only file, one time-stamped line per
// call, written in the system's ANSI code page with CR LF line ends. Safe to
// call from any thread; never fails towards the caller.
//
// Bounded: a line carries at most kMaxLogMessageBytes of its message
// (common/log_line.h), and a file that has reached kRotateBytes is renamed
// to its older name (olderLogPath, replacing the one before) so that the
// next line starts a new file. The log and one older file hold the last
// runs; a page or server that makes the launcher log without end fills
// neither the disk nor the temporary folder.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "common/format.h"
#include "common/log_line.h"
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
  // The name the full log moves to: ".old" before the file name's
  // extension (aa_x_log.txt: aa_x_log.old.txt), or at its end.
  static std::string olderLogPath(const std::string& path);

  // A normal run writes some tens of kilobytes, so one file holds many
  // runs; the two files together stay below 10 MB.
  static constexpr std::uintmax_t kRotateBytes = kLogRotateBytes;

  static constexpr int kBusyRetries = 50;
  static constexpr unsigned kBusyRetryDelayMs = 10;

 private:
  // Moves a full log aside; a failure (the file held by another process)
  // leaves it for the next line to try again. Of several processes that
  // find it full at once, one moves it (platform::System::moveAsideIfFull).
  void rotateIfFull(const std::string& path);

  platform::System& system_;
  mutable std::mutex pathMutex_;
  std::string path_;
  std::mutex writeMutex_;
};

}  // namespace launcher
