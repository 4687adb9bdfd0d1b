// TThreadUpdateSelf: the one self-update worker of a process. It is created
// suspended by the start-up sequence and publishes its progress only through
// the status record of the update state.
#pragma once

#include <atomic>
#include <string>
#include <thread>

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
  // Waits for a running worker to finish; a worker never started never runs.
  ~TThreadUpdateSelf();
  TThreadUpdateSelf(const TThreadUpdateSelf&) = delete;
  TThreadUpdateSelf& operator=(const TThreadUpdateSelf&) = delete;

  // Counters back to -1.
  void resetWork();
  // Marks the check as passed without running (updating is off).
  void skipAsUpToDate();

  UpdateStatusRecord status() const;
  int updateMode() const { return updateMode_; }

 private:
  Runtime& runtime_;
  UpdateStatus& status_;
  const int updateMode_;
  std::thread thread_;
};

}  // namespace launcher
