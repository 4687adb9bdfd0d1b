#include "service/service_log.h"

#include <ctime>

namespace hbnhelper {

ServiceLog::ServiceLog(std::filesystem::path file, std::FILE* console)
    : path_(std::move(file)), console_(console) {}

std::string ServiceLog::timeOfDay() {
  const std::time_t now = std::time(nullptr);
  std::tm fields{};
#ifdef _WIN32
  localtime_s(&fields, &now);
#else
  localtime_r(&now, &fields);
#endif
  char text[16];
  std::snprintf(text, sizeof(text), "%02d:%02d:%02d", fields.tm_hour, fields.tm_min, fields.tm_sec);
  return text;
}

void ServiceLog::openLocked() {
  if (file_ || openFailed_) return;
#ifdef _WIN32
  file_.reset(_wfopen(path_.c_str(), L"ab"));
#else
  file_.reset(std::fopen(path_.c_str(), "ab"));
#endif
  openFailed_ = !file_;
}

namespace {

void appendLine(std::string& out, std::string_view message) {
  out += ServiceLog::timeOfDay();
  out += "  ";
  out += message;
  out += "\r\n";
}

}  // namespace

void ServiceLog::Batch::add(std::string_view message) { appendLine(text_, message); }

void ServiceLog::log(std::string_view message) {
  std::string line;
  appendLine(line, message);
  writeLocked(line);
}

void ServiceLog::log(const Batch& batch) { writeLocked(batch.text()); }

void ServiceLog::writeLocked(const std::string& text) {
  std::lock_guard lock(mutex_);
  openLocked();
  if (!file_) return;
  std::fwrite(text.data(), 1, text.size(), file_.get());
  std::fflush(file_.get());
}

void ServiceLog::console(std::string_view line) {
  if (console_ == nullptr) return;
  std::lock_guard lock(mutex_);
  std::fwrite(line.data(), 1, line.size(), console_);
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
