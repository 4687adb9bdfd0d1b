#include "base/installation_confirmation.h"

#include <stdexcept>

#include "base/checksum.h"
#include "base/file_bytes.h"
#include "base/window_context.h"
#include "common/paths.h"
#include "common/text.h"

namespace launcher {

std::string confirmationMarkPath(WindowContext& rt) {
  return folderOf(rt.system.tempPath()) + "aa_" + rt.startup.editionTag +
         "_update_kestro_self.confirmed";
}

void confirmInstallation(WindowContext& rt) {
  const StoredUpdateEntry stored = rt.update.stored();
  if (stored.failedcount <= 0 || stored.failedmd5.empty()) return;
  try {
    const std::string own = calFileMd5(rt.log, rt.system.executablePath());
    if (!rt.update.confirmInstalledBuild(own)) return;
    rt.log.writef("新版本启动成功:%s", own);
    const std::string mark = confirmationMarkPath(rt);
    writeFileBytes(toPath(mark), platform::Bytes{'o', 'k', '\n'}, mark);
  } catch (const std::exception& error) {
    rt.log.writef("新版本启动确认失败:%s", error.what());
  }
}

}  // namespace launcher
