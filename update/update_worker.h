// TThreadUpdateSelf: the one self-update worker of a process. Created
// suspended by the start-up sequence and started by the login window's first
// show, it asks the update server for the newest version, downloads and tests
// a new executable when the checksums differ, stores it and decides how the
// replacement happens. It publishes its progress only through the status
// record of the update state.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "platform/http.h"
#include "update/update_state.h"

namespace launcher {

class Runtime;

class TThreadUpdateSelf {
 public:
  // Stores the version page address, the download file path and the update
  // mode; state 0 "启动版本检查", not started, counters reset, copy-on-exit
  // cleared.
  TThreadUpdateSelf(Runtime& runtime, std::string versionUrl, std::string downloadPath,
                    int updateMode);
  // Stops a transfer in progress and waits for the run to end; a worker
  // never started never runs.
  ~TThreadUpdateSelf();
  TThreadUpdateSelf(const TThreadUpdateSelf&) = delete;
  TThreadUpdateSelf& operator=(const TThreadUpdateSelf&) = delete;

  // Starts the run on its own thread; a second call does nothing.
  void start();
  // Waits for a started run to end.
  void wait();
  // The run itself (on the worker thread).
  void Execute();

  // Counters back to -1.
  void resetWork();
  // Marks the check as passed without running (updating is off).
  void skipAsUpToDate();

  UpdateStatusRecord status() const;
  int updateMode() const { return updateMode_; }

  // Time-outs of every request of the run.
  platform::HttpOptions httpOptions;

 private:
  // GET with the transfer handlers attached; throws on failure.
  platform::Bytes get(const std::string& url);
  void IdHTTPWorkBegin(std::int64_t total);
  void IdHTTPWork(std::int64_t count);
  void IdHTTPWorkEnd();
  void setState(std::int32_t state, std::string text);
  // Refuses a download that does not carry the signatures this build
  // requires; returns the reason, empty when it passes.
  std::string checkDetachedSignature(const platform::Bytes& data, const std::string& url);
  // Writes the download under its final name; false (nothing stored) when the
  // running executable is code-signed and the download is not signed by the
  // same publisher.
  bool storeDownload(const platform::Bytes& data, const std::string& path);

  Runtime& runtime_;
  UpdateStatus& status_;
  const int updateMode_;
  std::atomic<bool> cancel_{false};
  std::atomic<bool> startedThread_{false};
  std::thread thread_;
};

}  // namespace launcher
