// The service's log: "debugLog.txt" in the working folder, one line per
// event as "<local time>  <message>", and the console. Lines from every
// thread are queued in the order they come and written by one writer
// thread, many at a time (it lets them gather for a moment after each
// write), so that a client's thread never waits on the disk; the writer empties the queue before
// the log is destroyed. A log that cannot be written is dropped silently.
//
// Its lines follow the launcher's rules (common/log_line.h): layout
// controls escaped, a message cut at 4,096 bytes, and a file that has
// reached 4 MB moved to "debugLog.old.txt" (replacing the one before), so
// that a client asking without end fills neither the disk nor the console.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "service/c_file.h"

namespace hbnhelper {

inline constexpr std::string_view kLogFileName = "debugLog.txt";

class ServiceLog {
 public:
  // console: where console lines go (stdout in the program), or nullptr.
  ServiceLog(std::filesystem::path file, std::FILE* console);
  ~ServiceLog();
  ServiceLog(const ServiceLog&) = delete;
  ServiceLog& operator=(const ServiceLog&) = delete;

  void log(std::string_view message);
  // Several lines written at once, each time-stamped when it was added.
  class Batch {
   public:
    void add(std::string_view message);
    const std::string& text() const { return text_; }

   private:
    std::string text_;
  };
  void log(const Batch& batch);
  void console(std::string_view line);
  // Both: the console line with "{0}" replaced by the client's address.
  void both(std::string_view message, std::string_view client);
  // Returns once every line logged before the call is in the file.
  void flush();
  // Deletes the log file (with the lines written so far); later lines start
  // a new one. false with the reason when the file could not be deleted.
  bool reset(std::string& error);

  // "HH:mm:ss" of the local clock, as the platform's long time format gives it.
  static std::string timeOfDay();

 private:
  void enqueue(std::string_view text);
  void writeLoop();
  void writeToFile(const std::string& text);
  void openFile(const char* mode);
  void rotate();
  std::filesystem::path olderPath() const;
  std::string removeFile();

  std::filesystem::path path_;
  std::FILE* console_;
  std::mutex consoleMutex_;
  // The queue: lines not yet written, and how many batches were queued and
  // written so far.
  std::mutex queueMutex_;
  std::condition_variable queued_;
  std::condition_variable written_;
  std::string pending_;
  std::uint64_t queuedCount_ = 0;
  std::uint64_t writtenCount_ = 0;
  std::uint64_t droppedCount_ = 0;  // lines dropped since the last write
  std::uint64_t resetRequests_ = 0;
  std::uint64_t resetsDone_ = 0;
  std::string resetError_;
  bool stopping_ = false;
  bool writerIdle_ = false;  // the writer waits for lines
  int flushWaiters_ = 0;     // callers of flush() waiting
  // Only the writer thread touches the file.
  CFile file_;
  bool openFailed_ = false;
  std::uintmax_t fileBytes_ = 0;  // the file's size as written so far
  std::thread writer_;
};

}  // namespace hbnhelper
