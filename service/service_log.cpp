#include "service/service_log.h"

#include <algorithm>
#include <ctime>

#include "common/log_line.h"
#include "common/paths.h"

namespace hbnhelper {
namespace {

// After a write the writer lets lines gather this long before the next one,
// so that a busy service wakes it a few dozen times a second, not per line.
constexpr std::chrono::milliseconds kGatherTime{20};

}  // namespace

ServiceLog::ServiceLog(std::filesystem::path file, std::FILE* console)
    : path_(std::move(file)), console_(console), writer_([this] { writeLoop(); }) {}

ServiceLog::~ServiceLog() {
  {
    std::lock_guard lock(queueMutex_);
    stopping_ = true;
  }
  queued_.notify_all();
  writer_.join();
}

std::string ServiceLog::timeOfDay() {
  // The local-time conversion takes a process-wide lock: each thread converts
  // once a second and keeps the text.
  thread_local std::time_t cachedSecond = -1;
  thread_local std::string cachedText;
  const std::time_t now = std::time(nullptr);
  if (now == cachedSecond) return cachedText;
  std::tm fields{};
#ifdef _WIN32
  localtime_s(&fields, &now);
#else
  localtime_r(&now, &fields);
#endif
  char text[16];
  std::snprintf(text, sizeof(text), "%02d:%02d:%02d", fields.tm_hour, fields.tm_min, fields.tm_sec);
  cachedSecond = now;
  cachedText = text;
  return cachedText;
}

namespace {

// A message as the log shows it: layout controls escaped (a client's CR LF
// cannot start a line of its own), passwords hidden, cut at the length the
// launcher's log keeps.
void appendLine(std::string& out, std::string_view message) {
  out += ServiceLog::timeOfDay();
  out += "  ";
  launcher::appendLogLineText(out, message);
  out += "\r\n";
}

}  // namespace

void ServiceLog::Batch::add(std::string_view message) { appendLine(text_, message); }

void ServiceLog::log(std::string_view message) {
  std::string line;
  appendLine(line, message);
  enqueue(line);
}

void ServiceLog::log(const Batch& batch) { enqueue(batch.text()); }

void ServiceLog::enqueue(std::string_view text) {
  bool wake = false;
  {
    std::lock_guard lock(queueMutex_);
    // Lines that come faster than the disk takes them wait in memory up to
    // a file's size; beyond that they are counted and dropped.
    if (pending_.size() + text.size() > launcher::kLogRotateBytes) {
      ++droppedCount_;
      ++queuedCount_;
      return;
    }
    pending_ += text;
    ++queuedCount_;
    wake = writerIdle_;
  }
  if (wake) queued_.notify_one();
}

void ServiceLog::flush() {
  std::unique_lock lock(queueMutex_);
  const std::uint64_t target = queuedCount_;
  ++flushWaiters_;
  queued_.notify_one();
  written_.wait(lock, [&] { return writtenCount_ >= target; });
  --flushWaiters_;
}

bool ServiceLog::reset(std::string& error) {
  std::unique_lock lock(queueMutex_);
  const std::uint64_t target = ++resetRequests_;
  queued_.notify_one();
  written_.wait(lock, [&] { return resetsDone_ >= target; });
  error = resetError_;
  return error.empty();
}

void ServiceLog::writeLoop() {
  std::unique_lock lock(queueMutex_);
  // What ends the pause after a write: a reset, the end, or a caller of
  // flush() waiting for lines not yet written.
  const auto urgent = [this] {
    return resetsDone_ < resetRequests_ || stopping_ || (flushWaiters_ > 0 && !pending_.empty());
  };
  std::string text;
  for (;;) {
    writerIdle_ = true;
    queued_.wait(lock, [&] { return !pending_.empty() || urgent(); });
    writerIdle_ = false;
    if (!pending_.empty()) {
      // The two buffers change places: the queue gets the written one back,
      // emptied but with its room, so a busy service allocates nothing here.
      text.clear();
      text.swap(pending_);
      if (droppedCount_ != 0) {
        appendLine(text, "日志写入过多,丢弃" + std::to_string(droppedCount_) + "条");
        droppedCount_ = 0;
      }
      const std::uint64_t count = queuedCount_;
      lock.unlock();
      writeToFile(text);
      lock.lock();
      writtenCount_ = count;
      written_.notify_all();
      queued_.wait_for(lock, kGatherTime, urgent);
    } else if (resetsDone_ < resetRequests_) {
      const std::uint64_t target = resetRequests_;
      lock.unlock();
      std::string error = removeFile();
      lock.lock();
      resetError_ = std::move(error);
      resetsDone_ = target;
      written_.notify_all();
    } else {
      return;  // stopping, and everything is written
    }
  }
}

std::filesystem::path ServiceLog::olderPath() const {
  return launcher::toPath(launcher::olderLogName(launcher::fromPath(path_)));
}

std::string ServiceLog::removeFile() {
  file_.reset();
  openFailed_ = false;
  std::error_code error;
  // The older file belongs to the run before; it goes with the log.
  std::filesystem::remove(olderPath(), error);
  std::filesystem::remove(path_, error);
  return error ? error.message() : std::string();
}

void ServiceLog::openFile(const char* mode) {
  file_ = openCFile(path_, mode);
  openFailed_ = !file_;
  fileBytes_ = 0;
  if (!file_) return;
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path_, error);
  if (!error) fileBytes_ = size;
}

void ServiceLog::rotate() {
  file_.reset();
  std::error_code error;
  std::filesystem::rename(path_, olderPath(), error);
  // A log that cannot move aside (held by another program) starts anew
  // rather than fill the disk.
  openFile(error ? "wb" : "ab");
}

void ServiceLog::writeToFile(const std::string& text) {
  // The batch is cut at a line's end where the file reaches its size, so
  // that no file outgrows it by more than a line, however large the batch.
  std::string_view rest = text;
  while (!rest.empty()) {
    if (!file_ && !openFailed_) openFile("ab");
    if (!file_) return;
    std::size_t take = rest.size();
    const std::uintmax_t room =
        fileBytes_ < launcher::kLogRotateBytes ? launcher::kLogRotateBytes - fileBytes_ : 0;
    if (take > room) {
      const std::size_t end = room == 0 ? std::string_view::npos : rest.rfind('\n', room - 1);
      if (end != std::string_view::npos) {
        take = end + 1;
      } else if (fileBytes_ == 0) {
        take = std::min(rest.size(), rest.find('\n') + 1);  // one line larger than a file
      } else {
        rotate();
        continue;
      }
    }
    std::fwrite(rest.data(), 1, take, file_.get());
    fileBytes_ += take;
    rest.remove_prefix(take);
  }
  std::fflush(file_.get());
}

void ServiceLog::console(std::string_view line) {
  if (console_ == nullptr) return;
  const std::string shown = launcher::logLineText(line);
  std::lock_guard lock(consoleMutex_);
  std::fwrite(shown.data(), 1, shown.size(), console_);
  std::fputc('\n', console_);
  std::fflush(console_);
}

void ServiceLog::both(std::string_view message, std::string_view client) {
  log(message);
  std::string line(message);
  const auto at = line.find("{0}");
  if (at != std::string::npos) {
    line.replace(at, 3, client);
  } else if (!client.empty()) {
    line.insert(0, std::string(client) + " ");
  }
  console(line);
}

}  // namespace hbnhelper
