#include "update/update_worker.h"

#include <filesystem>
#include <stdexcept>

#include "app/runtime.h"
#include "common/checksum.h"
#include "common/file_bytes.h"
#include "common/paths.h"
#include "common/text.h"
#include "platform/thread_priority.h"
#include "update/encode_uri.h"
#include "update/replacement.h"
#include "update/version_answer.h"

namespace launcher {

namespace {
constexpr std::uint32_t kStepPauseMs = 10;
constexpr std::uint32_t kRestartPauseMs = 500;
constexpr std::uint32_t kConnectTimeoutMs = 15000;
constexpr std::uint32_t kInactivityTimeoutMs = 30000;
// A download without the signature this build requires is never stored.
constexpr const char* kRefusedText = "版本更新异常:下载文件签名无效";
}  // namespace

TThreadUpdateSelf::TThreadUpdateSelf(Runtime& runtime, std::string versionUrl,
                                     std::string downloadPath, int updateMode)
    : runtime_(runtime), status_(runtime.update.status), updateMode_(updateMode) {
  httpOptions.connectTimeoutMs = kConnectTimeoutMs;
  httpOptions.inactivityTimeoutMs = kInactivityTimeoutMs;
  httpOptions.cancel = &cancel_;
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
  // A transfer in progress is aborted, so that leaving the launcher never
  // waits on a slow or stalled server.
  cancel_ = true;
  wait();
}

void TThreadUpdateSelf::start() {
  if (startedThread_.exchange(true)) return;
  thread_ = std::thread([this] {
    try {
      Execute();
    } catch (...) {
      // The run guards itself; only the end of the process passes here.
    }
  });
}

void TThreadUpdateSelf::wait() {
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

void TThreadUpdateSelf::setState(std::int32_t state, std::string text) {
  status_.setState(state, std::move(text));
}

void TThreadUpdateSelf::IdHTTPWorkBegin(std::int64_t total) {
  status_.update([total](UpdateStatusRecord& r) {
    r.FWorkMax = total;
    r.FWorkPos = 0;
  });
  runtime_.log.writef("开始下载(IdHTTPWorkBegin):%d", total);
}

void TThreadUpdateSelf::IdHTTPWork(std::int64_t count) {
  status_.update([count](UpdateStatusRecord& r) { r.FWorkPos = count; });
}

void TThreadUpdateSelf::IdHTTPWorkEnd() {
  std::int64_t pos = 0;
  status_.update([&pos](UpdateStatusRecord& r) { pos = r.FWorkPos = r.FWorkMax; });
  runtime_.log.writef("结束下载(IdHTTPWorkEnd):%d", pos);
}

platform::Bytes TThreadUpdateSelf::get(const std::string& url) {
  platform::HttpProgress progress;
  progress.onBegin = [this](std::int64_t total) { IdHTTPWorkBegin(total); };
  progress.onWork = [this](std::int64_t count) { IdHTTPWork(count); };
  progress.onEnd = [this] { IdHTTPWorkEnd(); };
  platform::HttpResult result = runtime_.platform.http().get(url, httpOptions, progress);
  if (!result.ok) {
    if (result.status != 0 && result.error.empty())
      throw std::runtime_error("HTTP/1.1 " + std::to_string(result.status));
    throw std::runtime_error(result.error.empty() ? "request failed" : result.error);
  }
  return std::move(result.body);
}

// The download is written beside its final name and moved over it only when
// complete (and, for a code-signed launcher, signed by the same publisher),
// so that no partial or foreign executable is ever left under that name.
bool TThreadUpdateSelf::storeDownload(const platform::Bytes& data, const std::string& path) {
  const std::filesystem::path target = toPath(path);
  std::filesystem::path partial = target;
  partial += ".part";
  std::error_code ec;
  try {
    writeFileBytes(partial, data, path);
  } catch (const std::runtime_error&) {
    std::filesystem::remove(partial, ec);
    throw;
  }
  const auto ownSigner = runtime_.system.codeSigner(runtime_.system.executablePath());
  if (ownSigner) {
    const auto signer = runtime_.system.codeSigner(fromPath(partial));
    if (signer != ownSigner) {
      runtime_.log.writef("下载文件签名校验失败:%s:%s", *ownSigner, signer.value_or(""));
      std::filesystem::remove(partial, ec);
      return false;
    }
  }
  std::filesystem::rename(partial, target, ec);
  if (ec) {
    std::filesystem::remove(partial, ec);
    throw std::runtime_error("Cannot create file \"" + path + "\"");
  }
  return true;
}

// With an update-signing key in this build, the site publishes the download's
// signature beside it (its address + ".sig", hexadecimal r || s).
std::string TThreadUpdateSelf::checkDetachedSignature(const platform::Bytes& data,
                                                      const std::string& url) {
  const platform::Bytes& key = runtime_.constants.updateSigningKey;
  if (key.empty()) return {};
  platform::Bytes signatureText;
  try {
    signatureText = get(encodeDownloadUrl(url + ".sig"));
  } catch (const std::exception& error) {
    return std::string("no signature: ") + error.what();
  }
  const platform::Bytes signature =
      hexBytes(std::string(signatureText.begin(), signatureText.end()));
  if (!runtime_.system.verifySignature(data, signature, key)) return "signature does not match";
  return {};
}

void TThreadUpdateSelf::Execute() {
  LogWriter& log = runtime_.log;
  UpdateState& update = runtime_.update;
  platform::System& system = runtime_.system;
  log.write("启动线程");
  // The check and download never compete with the windows for the processor.
  platform::setCurrentThreadPriority(platform::ThreadPriority::Lowest);
  status_.update([](UpdateStatusRecord& r) { r.FStarted = true; });

  bool failed = false;
  try {
    resetWork();
    std::string url;
    status_.update([&url](UpdateStatusRecord& r) {
      r.FCurUrl = r.FUrl;
      url = r.FUrl;
    });
    setState(1, "获得版本信息");
    log.writef("启动自动升级:%s", url);

    const platform::Bytes answer = get(url);
    const std::string body(answer.begin(), answer.end());
    system.sleep(kStepPauseMs);
    log.writef("获得版本信息:%s", body);

    const std::string text = removeEnclosingQuotes(body);
    const std::vector<std::string> pieces = splitVersionAnswer(text);
    std::string expected;
    std::string downloadUrl;
    int restartMode = 0;
    bool finished = false;
    const bool answerValid = pieces.size() >= 4;
    if (!answerValid) {
      setState(-1, format("版本检查异常:参数错误:%s", text));
    } else {
      update.setCurrentVersion(pieces[0]);
      expected = asciiLower(pieces[1]);
      const std::string own = update.calSelfMd5(true);
      if (expected == own) {
        setState(2, "版本检查通过");
        update.writeCheckPassedEntry(expected);
        log.writef("版本检查通过,并且修改配置文件:%s:%s", expected, own);
        finished = true;
      } else {
        log.writef("版本检查有差异:%s:%s", expected, own);
        restartMode = restartModeOf(pieces[2]);
        downloadUrl = pieces[3];
        if (pieces.size() > 5) update.setServerInfoOverride(pieces[5]);
      }
    }

    // An earlier download that was never installed and is still the newest.
    const StoredUpdateEntry stored = update.stored();
    if (!finished && stored.forcecopy == 1 && !stored.lastupdatetmp.empty()) {
      log.writef("上次还没更新:%s", stored.lastupdatetmp);
      std::error_code ec;
      if (stored.lastmd5 == expected && calFileMd5(log, stored.lastsrcpath) != stored.lastmd5 &&
          std::filesystem::exists(toPath(stored.lastupdatetmp), ec) &&
          calFileMd5(log, stored.lastupdatetmp) == stored.lastmd5) {
        log.write("上次下载的是最新版本并且文件还存在,目标程序也不是最新版本");
        update.setCopyOnExit(true);
        update.setDownloadPath(stored.lastupdatetmp);
        setState(7, "新版本更新完成,需要立即重启");
        finished = true;
      }
    }

    if (!finished && answerValid) {
      resetWork();
      status_.update([&downloadUrl](UpdateStatusRecord& r) { r.FCurUrl = downloadUrl; });
      setState(3, "下载新版本");
      log.writef("开始下载:%s", downloadUrl);
      const platform::Bytes download = get(encodeDownloadUrl(downloadUrl));
      log.writef("下载结束:%s", downloadUrl);
      system.sleep(kStepPauseMs);
      setState(4, "新版本下载完成");

      const std::string received = calBufferMd5(log, download.data(), download.size());
      log.writef("新版本下载完成:%s:%s", expected, received);
      if (received != expected) {
        setState(-1, "版本更新异常:下载后文件校验失败");
        failed = true;
      } else if (const std::string refusal = checkDetachedSignature(download, downloadUrl);
                 !refusal.empty()) {
        log.writef("下载文件签名校验失败:%s", refusal);
        setState(-1, kRefusedText);
      } else {
        system.sleep(kStepPauseMs);
        bool saved = false;
        bool refused = false;
        if (update.updatesEnabled()) {
          saved = storeDownload(download, update.getTmpFile());
          refused = !saved;
        }
        system.sleep(kStepPauseMs);
        if (refused) {
          setState(-1, kRefusedText);
        } else if (saved) {
          update.setCopyOnExit(true);
          setState(5, "新版本更新完成,检查是否重启");
          update.writeStoredEntry(expected);
          if (restartMode == 2) {
            setState(8, "新版本更新完成,立即重启");
            system.sleep(kRestartPauseMs);
            doCopyNow(runtime_);
          } else if (restartMode == 1) {
            setState(7, "新版本更新完成,需要立即重启");
          } else {
            setState(6, "新版本更新完成");
          }
        } else {
          setState(-1, "版本更新异常:更新源文件不能覆盖");
        }
      }
    }
  } catch (const std::exception& error) {
    setState(-1, std::string("版本检查异常:") + error.what());
    failed = true;
  }

  const UpdateStatusRecord last = status_.snapshot();
  log.writef("版本更新结果:%d:%s", last.FState, last.FStatusText);
  if (failed) status_.update([](UpdateStatusRecord& r) { r.FState = -2; });
}

}  // namespace launcher
