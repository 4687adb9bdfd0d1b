// The service's log: "debugLog.txt" in the working folder, one line per
// event as "<local time>  <message>", and the console. Writes from every
// thread are serialised by one lock; a log that cannot be written is
// dropped silently.
#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace hbnhelper {

inline constexpr std::string_view kLogFileName = "debugLog.txt";

class ServiceLog {
 public:
  // console: where console lines go (stdout in the program), or nullptr.
  ServiceLog(std::filesystem::path file, std::FILE* console);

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

  // "HH:mm:ss" of the local clock, as the platform's long time format gives it.
  static std::string timeOfDay();

 private:
  struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  void openLocked();
  void writeLocked(const std::string& text);

  std::filesystem::path path_;
  std::FILE* console_;
  std::mutex mutex_;
  std::unique_ptr<std::FILE, FileCloser> file_;
  bool openFailed_ = false;
};

}  // namespace hbnhelper
