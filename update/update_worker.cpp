#include "update/update_worker.h"

#include "app/runtime.h"

namespace launcher {

TThreadUpdateSelf::TThreadUpdateSelf(Runtime& runtime, std::string versionUrl,
                                     std::string downloadPath, int updateMode)
    : runtime_(runtime), status_(runtime.update.status), updateMode_(updateMode) {
  runtime_.update.setDownloadPath(std::move(downloadPath));
  status_.update([&](UpdateStatusRecord& r) {
    r.FUrl = std::move(versionUrl);
    r.FCurUrl.clear();
    r.FStatusText = "启动版本检查";
    r.FState = 0;
    r.FStarted = false;
  });
  runtime_.update.setCopyOnExit(false);
  resetWork();
}

TThreadUpdateSelf::~TThreadUpdateSelf() {
  if (thread_.joinable()) thread_.join();
}

void TThreadUpdateSelf::resetWork() {
  status_.update([](UpdateStatusRecord& r) {
    r.FWorkMax = -1;
    r.FWorkPos = -1;
  });
}

void TThreadUpdateSelf::skipAsUpToDate() {
  status_.update([](UpdateStatusRecord& r) {
    r.FState = 2;
    r.FStarted = true;
  });
}

UpdateStatusRecord TThreadUpdateSelf::status() const { return status_.snapshot(); }

}  // namespace launcher
